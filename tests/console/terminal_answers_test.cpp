/*
 * Feeds byte strings, as a terminal would send them, to takeTerminalAnswers and checks both
 * results of the call: the values stored in TerminalAnswers and the bytes left in the buffer. The
 * function edits the buffer in place, so keys and unfinished answers stay for the next call while
 * recognised answers disappear. The remaining tests cover the choice of terminals to ask and the
 * split between light and dark backgrounds.
 */
#include "console/terminal_answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorna {
namespace {

TEST(TerminalAnswers, TakenOutOfWhatTheTerminalSentWithTheKeysLeftInOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    // One to four hex digits are scaled to 0..255 by their own maximum: f of f gives 255, and 800
    // of fff (2048 of 4095) gives 128.
    std::optional<Rgb24> background;
    std::optional<int> cursorShape;
    // Set by the reply that starts with ESC [ ? and ends in c, even when no colour or shape came
    // before it.
    bool complete;
    std::string left;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"xterm, white background", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1bP1$r2 q\x1b\\\x1b[?64;1;2c", Rgb24{255, 255, 255},
       2, true, ""},
      {"BEL-terminated, two digits", "\x1b]11;rgb:00/2b/36\a\x1b[?62c", Rgb24{0, 0x2b, 0x36}, std::nullopt, true, ""},
      {"one and three digits", "\x1b]11;rgb:f/800/0\a", Rgb24{255, 128, 0}, std::nullopt, false, ""},
      {"old xterm's flag, shape 0 as a bare q", "\x1bP0$r q\x1b\\", std::nullopt, 0, false, ""},
      {"no shape known", "\x1bP0$r\x1b\\\x1b[?1;2c", std::nullopt, std::nullopt, true, ""},
      {"keys typed around the answers", "a\x1b]11;rgb:0/0/0\x1b\\b\x1b[?1;2cc", Rgb24{0, 0, 0}, std::nullopt, true, "abc"},
      {"other sequences stay for the key decoder", "\x1b[A\x1bOP", std::nullopt, std::nullopt, false, "\x1b[A\x1bOP"},
      {"an answer still on its way stays", "x\x1b]11;rgb:ff", std::nullopt, std::nullopt, false, "x\x1b]11;rgb:ff"},
      {"a colour not in rgb: form", "\x1b]11;#ffffff\a", std::nullopt, std::nullopt, false, ""},
      {"a shape out of range", "\x1bP1$r9 q\x1b\\", std::nullopt, std::nullopt, false, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string bytes = c.bytes;
    TerminalAnswers answers;
    takeTerminalAnswers(bytes, answers);
    EXPECT_EQ(answers.background, c.background) << c.what;
    EXPECT_EQ(answers.cursorShape, c.cursorShape) << c.what;
    EXPECT_EQ(answers.complete, c.complete) << c.what;
    EXPECT_EQ(bytes, c.left) << c.what;
  }
}

// Bytes and answers both persist across the three calls. The half colour must remain in the buffer
// so that the appended part can finish it.
TEST(TerminalAnswers, AnAnswerSplitAcrossReadsIsTakenOnceWhole) {
  std::string bytes = "\x1b]11;rgb:ffff/ff";
  TerminalAnswers answers;
  takeTerminalAnswers(bytes, answers);
  EXPECT_FALSE(answers.background);
  bytes += "ff/ffff\x1b\\\x1b[?1";
  takeTerminalAnswers(bytes, answers);
  EXPECT_EQ(answers.background, (Rgb24{255, 255, 255}));
  EXPECT_FALSE(answers.complete);
  bytes += ";2c";
  takeTerminalAnswers(bytes, answers);
  EXPECT_TRUE(answers.complete);
  EXPECT_EQ(bytes, "");
}

TEST(TerminalAnswers, EveryTerminalButTheLinuxConsoleAndADumbOneIsAsked) {
  // "linuxish" must be asked although it begins with "linux": only the bare name or one continued
  // with a dash counts.
  for (const char* asked : {"xterm-256color", "st-256color", "screen", "tmux-256color", "", "linuxish"}) {
    EXPECT_TRUE(worthAsking(asked)) << asked;
  }
  for (const char* notAsked : {"linux", "linux-16color", "dumb"}) EXPECT_FALSE(worthAsking(notAsked)) << notAsked;
}

TEST(TerminalAnswers, LightAndDarkBackgrounds) {
  EXPECT_TRUE(isLight({255, 255, 255}));
  EXPECT_TRUE(isLight({0xdd, 0xdd, 0xdd}));
  EXPECT_TRUE(isLight({0xfd, 0xf6, 0xe3}));  // solarized light
  EXPECT_FALSE(isLight({0, 0, 0}));
  EXPECT_FALSE(isLight({0, 0x2b, 0x36}));  // solarized dark
  EXPECT_FALSE(isLight({0, 0, 255}));      // pure blue is dark
  EXPECT_TRUE(isLight({0, 255, 0}));
}

}  // namespace
}  // namespace vorna
