#include "console/colour_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorna {
namespace {

TEST(ColourPalette, OnlyTheTwoTrueColourAnnouncementsSelectTrueColour) {
  struct Case {
    const char* colorterm;
    ColourMode expected;
  };
  const std::vector<Case> cases = {
      {"truecolor", ColourMode::trueColour}, {"24bit", ColourMode::trueColour}, {nullptr, ColourMode::ansi8},
      {"", ColourMode::ansi8},               {"256color", ColourMode::ansi8},   {"yes", ColourMode::ansi8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colourModeFor(c.colorterm), c.expected) << (c.colorterm ? c.colorterm : "(unset)");
  }
}

TEST(ColourPalette, ParametersForEachColourInBothModes) {
  struct Case {
    int colour;
    std::string ansiForeground, ansiBackground, trueForeground;
  };
  // Colour codes: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
  // 6 yellow, 7 white; ANSI numbers: 1 red, 2 green, 3 yellow, 4 blue.
  const std::vector<Case> cases = {
      {0, "30", "40", "38;2;0;0;0"},       {1, "34", "44", "38;2;0;0;255"},   {2, "32", "42", "38;2;0;255;0"},
      {3, "36", "46", "38;2;0;255;255"},   {4, "31", "41", "38;2;255;0;0"},   {5, "35", "45", "38;2;255;0;255"},
      {6, "33", "43", "38;2;255;255;0"},   {7, "37", "47", "38;2;255;255;255"},
      {defaultColour, "39", "49", "39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    std::string fg, bg, trueFg, trueBg;
    appendForeground(fg, c.colour, ColourMode::ansi8);
    appendBackground(bg, c.colour, ColourMode::ansi8);
    appendForeground(trueFg, c.colour, ColourMode::trueColour);
    appendBackground(trueBg, c.colour, ColourMode::trueColour);
    EXPECT_EQ(fg, c.ansiForeground);
    EXPECT_EQ(bg, c.ansiBackground);
    EXPECT_EQ(trueFg, c.trueForeground);
    std::string expectedTrueBg = c.trueForeground;
    expectedTrueBg[0] = '4';
    EXPECT_EQ(trueBg, expectedTrueBg);
  }
}

}  // namespace
}  // namespace vorna
