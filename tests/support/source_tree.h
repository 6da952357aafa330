#pragma once
// The project's own files, read by the checks that hold the documents to
// the code (the architecture map, the settings in the help and the manual
// page).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vorna::test {

inline std::filesystem::path sourceDirectory() { return VORNA_SOURCE_DIR; }

// The file's text; empty when it cannot be read.
inline std::string readSourceFile(const std::string& relative) {
  std::ifstream in(sourceDirectory() / relative);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vorna::test
