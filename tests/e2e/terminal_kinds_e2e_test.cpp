// The program in terminals of different kinds: what it reads from TERM,
// COLORTERM and the settings, and what it sends them.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/terminfo_folder.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

const char* const questionCountPrompt = "出題数は";
const char* const pressAnyKey = "何かキーを押してください";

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
    // The Linux console, which answers no question, is asked none.
    const bool linuxConsole = label.find("TERM=linux") != std::string::npos;
    EXPECT_EQ(t.output().find("\x1bP$q") == std::string::npos, linuxConsole) << label;
    // The terminal shows the blue plane: the palette's own blue, or pure blue.
    const TerminalCell cell = t.cell(24, 80);
    EXPECT_FALSE(cell.defaultBackground) << label;
    const Rgb blue = c.plane == "44" ? t.paletteColour(4) : Rgb{0, 0, 255};
    EXPECT_EQ(cell.background, blue) << label;
  }
}

// Ends the program with a break at the question-count prompt, leaving the
// banner (green), the prompt (yellow) and "*Break*" on the terminal.
void breakAtTheFirstPrompt(PtyTerminal& t) {
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.type("\x03");
  ASSERT_TRUE(t.waitForText(6, pressAnyKey)) << t.dump();
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_EQ(exit->status, 0);
}

TEST(HandBack, TheTextLeftBehindReadsOnLightAndDarkBackgrounds) {
  struct Case {
    const char* what;
    Rgb background;
    bool light;
  };
  for (const Case& c : {Case{"black on white", {255, 255, 255}, true}, Case{"white on black", {0, 0, 0}, false},
                        Case{"light grey", {0xdd, 0xdd, 0xdd}, true}, Case{"solarized dark", {0, 0x2b, 0x36}, false}}) {
    SCOPED_TRACE(c.what);
    PtyTerminal::Options o;
    o.background = c.background;
    PtyTerminal t(o);
    breakAtTheFirstPrompt(t);
    EXPECT_NE(t.output().find("\x1b]11;?"), std::string::npos) << "the background is asked";
    // The banner's stars and the prompt's first character.
    const TerminalCell banner = t.cell(1, 7);
    const TerminalCell prompt = t.cell(5, 1);
    ASSERT_EQ(banner.text, "＊");
    ASSERT_EQ(prompt.text, "出");
    EXPECT_TRUE(banner.defaultBackground);
    EXPECT_TRUE(prompt.defaultBackground);
    if (c.light) {
      // Green and yellow would be pale on a light background: the
      // terminal's own foreground instead (its eight colours here).
      EXPECT_TRUE(banner.defaultForeground);
      EXPECT_TRUE(prompt.defaultForeground);
    } else {
      EXPECT_EQ(banner.foreground, t.paletteColour(2));
      EXPECT_EQ(prompt.foreground, t.paletteColour(3));
    }
  }
}

// A terminal that does not answer the background question (libvterm here,
// as tmux, screen and urxvt): COLORFGBG tells the background when it is
// set; when nothing tells it, no colour of the program's own is left.
TEST(HandBack, WithoutAnAnswerTheBackgroundIsTakenFromColorFgBgOrLeftToTheTerminal) {
  enum class Left { paletteColours, ownForeground };
  struct Case {
    const char* colorFgBg;  // nullptr: unset
    Left left;
  };
  for (const Case& c : {Case{"0;15", Left::ownForeground}, Case{"15;0", Left::paletteColours},
                        Case{"15;default;0", Left::paletteColours}, Case{"0;default", Left::ownForeground},
                        Case{nullptr, Left::ownForeground}}) {
    SCOPED_TRACE(c.colorFgBg != nullptr ? c.colorFgBg : "COLORFGBG unset");
    PtyTerminal::Options o;
    if (c.colorFgBg != nullptr) o.environment.push_back(std::string("COLORFGBG=") + c.colorFgBg);
    PtyTerminal t(o);
    // While the quiz runs its screen is its own, whatever the background.
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
    EXPECT_EQ(t.cell(1, 7).foreground, t.paletteColour(2));
    EXPECT_EQ(t.cell(1, 7).background, t.paletteColour(4));
    breakAtTheFirstPrompt(t);
    ASSERT_EQ(t.cell(1, 7).text, "＊");
    ASSERT_EQ(t.cell(5, 1).text, "出");
    std::vector<TerminalCell> cells;  // each character's, right halves left out
    for (int row = 1; row <= 6; ++row)
      for (int column = 1; column <= 80; ++column)
        if (TerminalCell cell = t.cell(row, column); !cell.text.empty()) cells.push_back(cell);
    for (const TerminalCell& cell : cells) EXPECT_TRUE(cell.defaultBackground) << cell.text;
    if (c.left == Left::paletteColours) {
      EXPECT_EQ(t.cell(1, 7).foreground, t.paletteColour(2));
      EXPECT_EQ(t.cell(5, 1).foreground, t.paletteColour(3));
    } else {
      for (const TerminalCell& cell : cells) EXPECT_TRUE(cell.defaultForeground) << cell.text;
    }
  }
}

TEST(HandBack, TheCursorShapeTheTerminalToldIsPutBack) {
  // libvterm answers the question for the cursor shape with 1 (blinking
  // block); the line editor shows a steady block meanwhile.
  PtyTerminal t;
  breakAtTheFirstPrompt(t);
  const std::string& out = t.output();
  EXPECT_NE(out.find("\x1bP$q q\x1b\\"), std::string::npos) << "the cursor shape is asked";
  EXPECT_NE(out.find("\x1b[2 q"), std::string::npos);
  const std::size_t restored = out.rfind("\x1b[1 q");
  ASSERT_NE(restored, std::string::npos);
  EXPECT_GT(restored, out.rfind("\x1b[2 q"));
  EXPECT_EQ(out.find("\x1b[0 q"), std::string::npos) << "never the terminal's default instead of the user's";
}

TEST(TerminalKeys, ReadFromTheTerminfoEntryWithTheKeypadInTransmitMode) {
  test::TerminfoFolder folder;
  PtyTerminal t(withEnvironment({"TERMINFO=" + folder.path(), std::string("TERM=") + test::testTerminalName}));
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  const std::string transmit = "\x1b[?1h\x1b=";
  const std::string local = "\x1b[?1l\x1b>";
  EXPECT_NE(t.output().find(transmit), std::string::npos) << "keypad transmit mode at start";
  // The entry's strings, none of which the built-in tables know: Home,
  // Delete, Insert, End. Overwriting "123": Home, Delete leaves "23";
  // Insert, "9" gives "923"; End, "4" gives "9234".
  t.type("123");
  t.type("\x1b[93~");
  t.type("\x1b[91~");
  t.type("\x1b[92~");
  t.type("9");
  t.type("\x1b[94~");
  t.type("4");
  ASSERT_TRUE(t.waitForText(5, std::string(questionCountPrompt) + "? 9234")) << t.dump();
  t.type("\x1b[98~");  // F12: STOP
  ASSERT_TRUE(t.waitForText(6, pressAnyKey)) << t.dump();
  EXPECT_EQ(t.rowText(5), std::string(questionCountPrompt) + "? 9234*Break*");
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_EQ(exit->status, 0);
  // Back to local mode at the end, after the last switch to transmit.
  const std::size_t lastTransmit = t.output().rfind(transmit);
  const std::size_t lastLocal = t.output().rfind(local);
  ASSERT_NE(lastLocal, std::string::npos) << "keypad local mode at the end";
  EXPECT_GT(lastLocal, lastTransmit);
}

TEST(TerminalKeys, WithoutAnEntryTheBuiltInSequencesServeAndNoKeypadModeIsSent) {
  PtyTerminal t(withEnvironment({"TERM=vorna-no-such-terminal"}));
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.type("123\x1b[1~\x1b[3~\x1b[2~9\x1b[4~4");
  ASSERT_TRUE(t.waitForText(5, std::string(questionCountPrompt) + "? 9234")) << t.dump();
  EXPECT_EQ(t.output().find("\x1b="), std::string::npos);
  EXPECT_EQ(t.output().find("\x1b[?1h"), std::string::npos);
}

}  // namespace
}  // namespace vorna::test
