#pragma once
// Small steps the end-to-end tests share: temporary paths and files, reading a file,
// answering the closing prompt, looking at the whole screen, the title
// banner's rows.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace vorna::test {

// A path in the temporary folder, unique to this test process.
inline std::string tempPath(const std::string& area, const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vorna_" + area + "_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// A path from tempPath whose file is removed at destruction.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& area, const std::string& name) : path_(tempPath(area, name)) {}
  ~TemporaryFile() { std::filesystem::remove(path_); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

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

// Rows 1..3 of the opening, in UTF-8.
inline const std::vector<std::string>& bannerRows() {
  static const std::vector<std::string> rows = [] {
    std::string stars;
    for (int i = 0; i < 27; ++i) stars += "＊";
    return std::vector<std::string>{
        "      " + stars,
        "      ＊ 　       　絶 対 音 階 ト レ ー ニ ン グ     　  ＊",
        "      " + stars + "  VER 0.8 Zarn",
    };
  }();
  return rows;
}

// A FIFO that the test keeps open for writing, so that the program's
// standard input stays open and silent until the test writes to it.
class SilentPipe {
 public:
  SilentPipe(const std::string& area, const std::string& name) : path_(tempPath(area, name)) {
    ::unlink(path_.c_str());
    if (::mkfifo(path_.c_str(), 0600) == 0) fd_ = ::open(path_.c_str(), O_RDWR);
  }
  ~SilentPipe() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  bool write(const std::string& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Built with a sanitizer, whose shadow memory no address-space or data
// limit leaves room for.
#ifdef VORNA_SANITIZED
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

// The fields of a history line, empty ones too (a trailing one as well).
inline std::vector<std::string> tabFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

}  // namespace vorna::test
