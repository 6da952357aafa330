#pragma once
// What several end-to-end tests share: the title banner's rows as the
// screen shows them, and a way through the closing prompt.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace vorna::test {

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

// Types a key every so often until the program ends: the closing prompt
// discards keys typed before its pause is over, so one key typed the moment
// the prompt shows could be lost.
inline std::optional<ExitResult> pressKeysUntilExit(PtyTerminal& t,
                                                    std::chrono::seconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    t.type("x");
    if (auto r = t.waitExit(std::chrono::milliseconds(300))) return r;
  }
  return std::nullopt;
}

}  // namespace vorna::test
