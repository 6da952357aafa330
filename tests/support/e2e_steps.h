#pragma once
// Small steps the end-to-end tests share: temporary paths, reading a file,
// answering the closing prompt, looking at the whole screen.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/pty_terminal.h"

namespace vorna::test {

// A path in the temporary folder, unique to this test process.
inline std::string tempPath(const std::string& area, const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("vorna_" + area + "_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Types a key every so often until the program ends: the closing prompt
// discards the keys typed before its pause is over.
inline std::optional<ExitResult> pressKeysUntilExit(PtyTerminal& t,
                                                    std::chrono::seconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    t.type("x");
    if (auto r = t.waitExit(std::chrono::milliseconds(300))) return r;
  }
  return std::nullopt;
}

// Every row of the screen joined, so that a text wrapped onto the next row
// is found too.
inline std::string screenText(const PtyTerminal& t, int rows = 25) {
  std::string all;
  for (int row = 1; row <= rows; ++row) all += t.rowText(row);
  return all;
}

// Built with a sanitizer, whose shadow memory no address-space or data
// limit leaves room for.
#ifdef VORNA_SANITIZED
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

}  // namespace vorna::test
