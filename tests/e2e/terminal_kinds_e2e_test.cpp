// The program in terminals of different kinds: what it reads from TERM,
// COLORTERM and the settings, and what it sends them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

const char* const questionCountPrompt = "出題数は";

PtyTerminal::Options withEnvironment(std::vector<std::string> environment) {
  PtyTerminal::Options o;
  o.environment = std::move(environment);
  return o;
}

TEST(ColourMode, ChosenFromTermAndColortermOrForcedBySetting) {
  struct Case {
    std::vector<std::string> environment;
    std::string plane;  // the SGR that paints the blue plane
  };
  const std::vector<Case> cases = {
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, "48;2;0;0;255"},
      {{"TERM=xterm-256color"}, "44"},
      // GNU screen started from a true-colour terminal shows no direct colour.
      {{"TERM=screen-256color", "COLORTERM=truecolor"}, "48;5;21"},
      {{"TERM=screen", "COLORTERM=truecolor"}, "44"},
      {{"TERM=linux", "COLORTERM=truecolor"}, "44"},
      {{"TERM=screen", "COLORTERM=truecolor", "VORNA_COLOUR=24bit"}, "48;2;0;0;255"},
      {{"TERM=xterm-256color", "COLORTERM=truecolor", "VORNA_COLOUR=256"}, "48;5;21"},
      {{"TERM=xterm-256color", "COLORTERM=truecolor", "VORNA_COLOUR=8"}, "44"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& e : c.environment) label += e + " ";
    PtyTerminal t(withEnvironment(c.environment));
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << label << "\n" << t.dump();
    EXPECT_NE(t.output().find(c.plane + "m"), std::string::npos) << label;
    // The terminal shows the blue plane: the palette's own blue, or pure blue.
    const TerminalCell cell = t.cell(24, 80);
    EXPECT_FALSE(cell.defaultBackground) << label;
    const Rgb blue = c.plane == "44" ? t.paletteColour(4) : Rgb{0, 0, 255};
    EXPECT_EQ(cell.background, blue) << label;
  }
}

}  // namespace
}  // namespace vorna::test
