/*
 * Checks how console colour is settled and written, from terminal descriptions to escape
 * parameters. One group of cases picks a colour mode from the terminal's variables, another reads
 * a mode the user forces, and a third judges whether the background is light. The last takes each
 * mode and checks the parameters appended for every colour. All inputs are passed as arguments, so
 * the terminal running the tests plays no part.
 */
#include "console/colour_palette.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorna {
namespace {

TEST(ColourPalette, ModeChosenFromTermAndColortermTogether) {
  // A null pointer stands for an unset variable and "" for one that is set but empty.
  struct Case {
    const char* term;
    const char* colorterm;
    bool tmux;
    ColourMode expected;
  };
  // The 256 in a TERM name counts for screen but not for xterm: "screen-256color" gives ansi256,
  // while "xterm-256color" alone stays at ansi8. Screen is recognised only as a whole word, alone
  // or before '-' or '.', so "screenfoo" follows COLORTERM.
  const std::vector<Case> cases = {
      // COLORTERM's two true-colour announcements, and nothing else.
      {"xterm-256color", "truecolor", false, ColourMode::trueColour},
      {"xterm-256color", "24bit", false, ColourMode::trueColour},
      {"xterm-256color", nullptr, false, ColourMode::ansi8},
      {"xterm-256color", "", false, ColourMode::ansi8},
      {"xterm-256color", "256color", false, ColourMode::ansi8},
      {"xterm-256color", "yes", false, ColourMode::ansi8},
      {nullptr, "truecolor", false, ColourMode::trueColour},
      // GNU screen, started from a terminal that exports COLORTERM.
      {"screen", "truecolor", false, ColourMode::ansi8},
      {"screen-256color", "truecolor", false, ColourMode::ansi256},
      {"screen.xterm-256color", "truecolor", false, ColourMode::ansi256},
      {"screen.linux", "truecolor", false, ColourMode::ansi8},
      {"screen-256color", nullptr, false, ColourMode::ansi256},
      {"screenfoo", "truecolor", false, ColourMode::trueColour},
      // tmux's screen-like TERM: tmux turns direct colour into its own.
      {"screen-256color", "truecolor", true, ColourMode::trueColour},
      {"tmux-256color", "truecolor", false, ColourMode::trueColour},
      // TERM's word beats COLORTERM's.
      {"linux", "truecolor", false, ColourMode::ansi8},
      {"linux-16color", "truecolor", false, ColourMode::ansi8},
      {"xterm-direct", nullptr, false, ColourMode::trueColour},
      {"screen-direct", nullptr, false, ColourMode::trueColour},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colourModeFor({c.term, c.colorterm, c.tmux}), c.expected)
        << (c.term ? c.term : "(unset)") << " / " << (c.colorterm ? c.colorterm : "(unset)")
        << (c.tmux ? " in tmux" : "");
  }
}

TEST(ColourPalette, ColourSettingValues) {
  EXPECT_EQ(parseColourMode("8"), ColourMode::ansi8);
  EXPECT_EQ(parseColourMode("256"), ColourMode::ansi256);
  EXPECT_EQ(parseColourMode("24bit"), ColourMode::trueColour);
  // Only the three exact spellings count. "truecolor" is a COLORTERM word, not a value of this
  // setting.
  for (const char* refused : {"", "16", "24", "truecolor", "24BIT", " 8", "8 ", "0256"}) {
    EXPECT_FALSE(parseColourMode(refused).has_value()) << '"' << refused << '"';
  }
}

TEST(ColourPalette, BackgroundFromColorFgBg) {
  // An empty optional means that the background can't be told, which is not the same as dark.
  struct Case {
    const char* value;
    std::optional<bool> light;
  };
  // The last of two or three fields is the background: "0;default;15" is judged by 15 and is
  // light. Brightness does not simply follow the number, since 7 is light but 8 is dark. Numbers
  // above 15, other field counts and blanks give no answer.
  const std::vector<Case> cases = {
      {"0;15", true},
      {"0;7", true},
      {"15;0", false},
      {"7;8", false},
      {"12;6", false},
      {"0;default;15", true},
      {"15;default;0", false},
      {"0;9", true},
      {"0;14", true},
      {"0;default", std::nullopt},
      {"default;default", std::nullopt},
      {"", std::nullopt},
      {"15", std::nullopt},
      {"0;16", std::nullopt},
      {"0;1;2;3", std::nullopt},
      {"0;", std::nullopt},
      {"0; 15", std::nullopt},
      {"0;-1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lightBackgroundFromColorFgBg(c.value), c.light) << '"' << c.value << '"';
}

TEST(ColourPalette, ParametersForEachColourInEveryMode) {
  struct Case {
    int colour;
    std::string ansiForeground, ansiBackground, cubeForeground, trueForeground;
  };
  // Colour codes: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
  // 6 yellow, 7 white; ANSI numbers: 1 red, 2 green, 3 yellow, 4 blue;
  // cube indexes 16 + 36 r + 6 g + b.
  // clang-format off
  const std::vector<Case> cases = {
      {0, "30", "40", "38;5;16", "38;2;0;0;0"},         {1, "34", "44", "38;5;21", "38;2;0;0;255"},
      {2, "32", "42", "38;5;46", "38;2;0;255;0"},       {3, "36", "46", "38;5;51", "38;2;0;255;255"},
      {4, "31", "41", "38;5;196", "38;2;255;0;0"},      {5, "35", "45", "38;5;201", "38;2;255;0;255"},
      {6, "33", "43", "38;5;226", "38;2;255;255;0"},    {7, "37", "47", "38;5;231", "38;2;255;255;255"},
      {defaultColour, "39", "49", "39", "39"},
  };
  // clang-format on
  auto asBackground = [](std::string foreground) {
    // Foreground and background parameters differ only in their first digit: "38;5;196" becomes
    // "48;5;196" and "39" becomes "49". The argument is a copy, so the table's string is
    // unchanged.
    foreground[0] = '4';
    return foreground;
  };
  // Cube levels run from 0 to 5, so full red is 16 + 36 * 5 = 196 and yellow adds 6 * 5 for 226.
  // The default colour has no cube index and stays 39 in each mode.
  for (const Case& c : cases) {
    // The checks below carry no message of their own; this adds the colour to any failure.
    SCOPED_TRACE(c.colour);
    // The functions append, so each call gets its own empty string.
    std::string fg, bg, cubeFg, cubeBg, trueFg, trueBg;
    appendForeground(fg, c.colour, ColourMode::ansi8);
    appendBackground(bg, c.colour, ColourMode::ansi8);
    appendForeground(cubeFg, c.colour, ColourMode::ansi256);
    appendBackground(cubeBg, c.colour, ColourMode::ansi256);
    appendForeground(trueFg, c.colour, ColourMode::trueColour);
    appendBackground(trueBg, c.colour, ColourMode::trueColour);
    EXPECT_EQ(fg, c.ansiForeground);
    EXPECT_EQ(bg, c.ansiBackground);
    EXPECT_EQ(cubeFg, c.cubeForeground);
    EXPECT_EQ(cubeBg, asBackground(c.cubeForeground));
    EXPECT_EQ(trueFg, c.trueForeground);
    EXPECT_EQ(trueBg, asBackground(c.trueForeground));
  }
}

}  // namespace
}  // namespace vorna
