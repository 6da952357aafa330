#include "console/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/gcc_false_warnings.h"
#include "runtime/shift_jis.h"
#include "support/vterm_view.h"

namespace vorna {
namespace {

using test::ViewCell;
using test::VTermView;

struct CollectingSink : TerminalSink {
  std::vector<std::string> writes;
  void write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::string all() const {
    std::string out;
    for (const auto& w : writes) out += w;
    return out;
  }
};

// The screen's colours, full intensity, in colour-code order.
// clang-format off
constexpr std::array<std::array<int, 3>, 8> rgb{{
    {0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
}};
// clang-format on
// The same colours as ANSI palette numbers (1 red, 2 green, 4 blue).
constexpr std::array<int, 8> ansiIndex{{0, 4, 2, 6, 1, 5, 3, 7}};

char32_t firstCodePoint(const std::string& utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  if (utf8.empty()) return 0;
  if (p[0] < 0x80) return p[0];
  if (p[0] < 0xE0) return static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
  return static_cast<char32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
}

constexpr int terminalDefault = -1;

// Compares what the emulator shows with what the model holds, cell by cell.
// background: terminalDefault after the hand-back, otherwise the plane's.
// GCC 12 falsely reports -Wrestrict for the "(" + text of where() at -O3.
VORNA_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
std::vector<std::string> differences(const VTermView& term, const TextScreen& s, ColourMode mode,
                                     bool handedBack = false, int lastRow = 25) {
  std::vector<std::string> out;
  auto where = [](int row, int column) { return "(" + std::to_string(row) + "," + std::to_string(column) + ") "; };
  auto colourMatches = [&](bool isDefault, bool indexed, int index, int r, int g, int b, int expected) {
    if (expected == terminalDefault) return isDefault;
    if (isDefault) return false;
    if (mode == ColourMode::ansi8) return indexed && index == ansiIndex[static_cast<std::size_t>(expected)];
    const auto& e = rgb[static_cast<std::size_t>(expected)];
    return r == e[0] && g == e[1] && b == e[2];
  };
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& c = s.cell(row, column);
      const ViewCell v = term.cell(row, column);
      const int plane = handedBack ? terminalDefault : s.planeColourAt(row, column);
      const bool reverse = (c.colour & 8) != 0;
      // White text left behind is in the terminal's own foreground.
      const int fg = reverse ? plane : handedBack && (c.colour & 7) == 7 ? terminalDefault : c.colour & 7;
      const int bg = reverse ? c.colour & 7 : plane;
      if (c.part == CellPart::rightHalf) continue;  // checked with its left half
      if (c.part == CellPart::leftHalf) {
        const char pair[2] = {static_cast<char>(c.bytes[0]), static_cast<char>(c.bytes[1])};
        const char32_t expected = firstCodePoint(toUtf8(std::string_view(pair, 2)));
        const ViewCell next = term.cell(row, column + 1);
        const bool wide = v.width == 2 && next.ch == 0xFFFFFFFF;
        // A character the emulator draws one column wide must leave a blank
        // in the right half, never old content.
        const bool narrow = v.width == 1 && (next.ch == 0 || next.ch == U' ');
        if (v.ch != expected || !(wide || narrow)) {
          out.push_back(where(row, column) + "wide character U+" + std::to_string(static_cast<unsigned>(expected)) +
                        " shown as " + std::to_string(static_cast<unsigned>(v.ch)) + " width " +
                        std::to_string(v.width));
        }
      } else {
        const char32_t expected =
            c.bytes[0] < 0x80 ? c.bytes[0] : firstCodePoint(toUtf8(std::string(1, static_cast<char>(c.bytes[0]))));
        const char32_t shown = v.ch == 0 ? U' ' : v.ch;
        if (shown != expected || v.width != 1) {
          out.push_back(where(row, column) + "character " + std::to_string(static_cast<unsigned>(expected)) +
                        " shown as " + std::to_string(static_cast<unsigned>(shown)));
        }
      }
      if (!colourMatches(v.defaultForeground, v.indexedForeground, v.foregroundIndex, v.fr, v.fg, v.fb, fg)) {
        out.push_back(where(row, column) + "foreground not colour " + std::to_string(fg));
      }
      if (!colourMatches(v.defaultBackground, v.indexedBackground, v.backgroundIndex, v.br, v.bg, v.bb, bg)) {
        out.push_back(where(row, column) + "background not colour " + std::to_string(bg));
      }
      if (v.blink != ((c.colour & 16) != 0)) out.push_back(where(row, column) + "blink");
    }
  }
  if (out.size() > 12) out.resize(12);
  return out;
}
VORNA_GCC_FALSE_WARNING_END

class RendererTest : public ::testing::Test {
 protected:
  explicit RendererTest(ColourMode mode = ColourMode::trueColour, int rows = 25, int columns = 80)
      // A background known to be dark: the hand-back keeps the colours the
      // model has (the colours left on other backgrounds: below).
      : mode_(mode), renderer_(sink_, mode, columns, rows, {std::nullopt, false}), term_(rows, columns) {
    screen_.setObserver(&renderer_);
  }

  // Feeds the writes not yet seen to the emulator; returns their bytes.
  std::string pump() {
    std::string fresh;
    for (; fed_ < sink_.writes.size(); ++fed_) fresh += sink_.writes[fed_];
    term_.feed(fresh);
    return fresh;
  }

  void quizScreen() {
    screen_.clearScreen();
    screen_.setGraphicsPoint(0, 0);
    screen_.fillArea(1, std::nullopt);
    screen_.setColour(2);
    screen_.printText(sjis("      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊"), true);
    screen_.printText(sjis("      ＊ 　       　絶 対 音 階 ト レ ー ニ ン グ     　  ＊"), true);
    screen_.setColour(6);
    screen_.printText(sjis("出題数は"), false);
    screen_.setColour(7);
    screen_.positionCursor(23, 25);
    screen_.printText(std::string(40, ' ') + "OK: 3   MISS: 2 ", true);
  }

  void expectMatches(bool handedBack = false, int lastRow = 25) {
    pump();
    const auto diffs = differences(term_, screen_, mode_, handedBack, lastRow);
    for (const auto& d : diffs) ADD_FAILURE() << d;
  }

  void randomOperations();

  static bool startsWith(const std::string& row, const std::string& text) {
    return row.compare(0, text.size(), text) == 0;
  }
  bool shows(const std::string& utf8) const { return rowShowing(utf8) > 0; }
  // Whether row 25 of the model shows anything: a character, a reverse
  // cell, the cursor.
  bool row25Visible() const {
    if (screen_.cursorShown() && screen_.cursor().row == 25) return true;
    for (int column = 1; column <= 80; ++column) {
      const Cell& c = screen_.cell(25, column);
      if (c.part != CellPart::single || c.bytes[0] != ' ' || (c.colour & 8) != 0) return true;
    }
    return false;
  }
  // The first terminal row that holds the text, or 0.
  int rowShowing(const std::string& utf8) const {
    for (int row = 1; row <= term_.rows(); ++row)
      if (term_.rowText(row).find(utf8) != std::string::npos) return row;
    return 0;
  }
  std::string noticeDump() const {
    std::string out;
    for (int row = 1; row <= term_.rows(); ++row) out += term_.rowText(row) + "|\n";
    return out;
  }

  // Beyond column 80 and row 25 the terminal shows only its own blanks.
  void expectOutsideIsDefault() {
    for (int row = 1; row <= term_.rows(); ++row) {
      for (int column = row <= 25 ? 81 : 1; column <= term_.columns(); ++column) {
        const ViewCell c = term_.cell(row, column);
        if (!c.defaultBackground || (c.ch != 0 && c.ch != U' ')) {
          ADD_FAILURE() << "(" << row << "," << column << ") is not a default blank";
          return;
        }
      }
    }
  }

  ColourMode mode_;
  CollectingSink sink_;
  ScreenRenderer renderer_;
  VTermView term_;
  TextScreen screen_;
  std::size_t fed_ = 0;
};

class TwentyFourRowsTest : public RendererTest {
 protected:
  TwentyFourRowsTest() : RendererTest(ColourMode::trueColour, 24, 80) {}
};

TEST_F(RendererTest, TheFirstUpdateDrawsTheWholeScreen) {
  screen_.setCursorShown(false);
  expectMatches();
  ASSERT_EQ(sink_.writes.size(), 1u);
}

TEST_F(RendererTest, TheQuizScreenAppearsAsTheModelHoldsIt) {
  quizScreen();
  expectMatches();
  EXPECT_EQ(term_.rowText(2).substr(0, 6 + 3 + 1 + 3), "      ＊ 　");
}

TEST_F(RendererTest, EveryOperationIsOneWriteAndAnUnchangedScreenWritesNothing) {
  quizScreen();
  pump();
  const std::size_t before = sink_.writes.size();
  screen_.setColour(3);          // nothing visible changes
  screen_.positionCursor(5, 5);  // the cursor is hidden
  screen_.selectScreenMode(88);
  screen_.setGraphicsPoint(0, 0);
  screen_.fillArea(1, std::nullopt);  // the plane is blue already
  EXPECT_EQ(sink_.writes.size(), before);
  screen_.printText("abc", false);
  EXPECT_EQ(sink_.writes.size(), before + 1);
  for (const auto& w : sink_.writes) EXPECT_FALSE(w.empty());
}

TEST_F(RendererTest, AOneCellChangeWritesOnlyAFewBytes) {
  quizScreen();
  pump();
  screen_.positionCursor(10, 10);
  screen_.putChar('x');
  const std::string bytes = pump();
  // Cursor position, at most a colour change, one character.
  EXPECT_LE(bytes.size(), 40u) << bytes;
  screen_.putChar('y');  // the next cell, same colour: no position, no colour
  EXPECT_EQ(pump(), "y");
  expectMatches();
}

TEST_F(RendererTest, AWindowScrollUsesTheTerminalsScrollRegion) {
  quizScreen();
  for (int row = 1; row <= 24; ++row) {
    screen_.positionCursor(row, 1 + row);
    screen_.printText("row " + std::to_string(row), false);
  }
  pump();
  screen_.positionCursor(24, 1);
  screen_.newLine();
  const std::string bytes = pump();
  EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[S"), std::string::npos);
  // Far less than a repaint of 23 rows: the new bottom row and little else.
  EXPECT_LT(bytes.size(), 400u);
  expectMatches();
  // Several scrolls in one update.
  {
    ScreenBatch batch(screen_);
    for (int n = 0; n < 5; ++n) screen_.printText("more " + std::to_string(n), true);
  }
  const std::string several = pump();
  EXPECT_NE(several.find("\x1b[5S"), std::string::npos);
  expectMatches();
}

TEST_F(RendererTest, ScrollsAndEditsInOneUpdateStillMatch) {
  quizScreen();
  pump();
  {
    ScreenBatch batch(screen_);
    screen_.positionCursor(3, 1);
    screen_.printText("changed before", false);
    screen_.positionCursor(24, 1);
    for (int n = 0; n < 30; ++n) screen_.printText(std::string(static_cast<std::size_t>(n % 7), 'z'), true);
    screen_.positionCursor(25, 70);
    screen_.printText("row 25", false);
  }
  expectMatches();
  // Eighteen single scrolls, each shown at once, as the results screen does.
  screen_.positionCursor(24, 1);
  screen_.printText("last", true);
  for (int n = 0; n < 18; ++n) screen_.printText("", true);
  expectMatches();
  EXPECT_EQ(term_.rowText(5).substr(0, 4), "last");
}

TEST_F(RendererTest, DoubleWidthCharactersNextToSingleOnesAndHalfOverwrites) {
  quizScreen();
  struct Step {
    int row, column;
    std::string text;
  };
  // clang-format off
  const std::vector<Step> steps = {
      {8, 1, sjis("aあbいc")},   {8, 3, "x"},             // over the right half of あ
      {8, 6, "y"},                  // over the right half of い
      {9, 79, sjis("漢")},          // fills columns 79 and 80
      {10, 80, sjis("字")},         // goes to row 11
      {12, 10, sjis("かな")},      {12, 11, sjis("カ")},   // across both old characters
      {13, 20, "abcd"},
      {13, 20, sjis("○×")},        // characters of ambiguous width, over old text
      {13, 22, "!"},
      {14, 1, sjis("ｱｲｳ")},        // half-width katakana
  };
  // clang-format on
  for (const Step& step : steps) {
    screen_.positionCursor(step.row, step.column);
    screen_.printText(step.text, false);
    expectMatches();
  }
  EXPECT_EQ(term_.rowText(8).substr(0, 7), "a xb yc");
}

TEST_F(RendererTest, ControlBytesInTheTextShowAsOneColumnSymbols) {
  quizScreen();
  screen_.writeAt({6, 1}, 0x01, 0);
  screen_.writeAt({6, 2}, 'k', 0);
  pump();
  EXPECT_EQ(term_.cell(6, 1).width, 1);
  EXPECT_NE(term_.cell(6, 1).ch, 0x01u);
  EXPECT_EQ(term_.cell(6, 2).ch, U'k');
}

TEST_F(RendererTest, ColourCodesIncludingReverseAndBlink) {
  screen_.clearScreen();
  screen_.setGraphicsPoint(0, 0);
  screen_.fillArea(1, std::nullopt);
  for (int code = 0; code < 32; ++code) {
    screen_.setColour(code);
    screen_.positionCursor(1 + code / 8, 1 + (code % 8) * 3);
    screen_.printText(std::string("c") + std::to_string(code % 10), false);
  }
  expectMatches();
  // After clearScreen the plane is black.
  screen_.clearScreen();
  screen_.setColour(4);
  screen_.printText("on black", false);
  expectMatches();
}

TEST_F(RendererTest, TheCursorIsShownOnlyWhileTheModelShowsIt) {
  quizScreen();
  pump();
  EXPECT_FALSE(term_.cursorVisible());
  screen_.positionCursor(13, 20);
  screen_.setCursorShape(CursorShape::block);
  screen_.setCursorShown(true);
  pump();
  EXPECT_TRUE(term_.cursorVisible());
  EXPECT_EQ(term_.cursorRow(), 13);
  EXPECT_EQ(term_.cursorColumn(), 20);
  EXPECT_EQ(term_.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  screen_.setCursorShape(CursorShape::lowerHalf);
  pump();
  EXPECT_EQ(term_.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  // A pending wrap shows the cursor on column 80.
  screen_.positionCursor(13, 75);
  screen_.printText("12345", false);
  pump();
  EXPECT_EQ(term_.cursorRow(), 13);
  EXPECT_EQ(term_.cursorColumn(), 80);
  screen_.setCursorShown(false);
  pump();
  EXPECT_FALSE(term_.cursorVisible());
}

TEST_F(RendererTest, TheBellRingsOncePerRing) {
  quizScreen();
  pump();
  screen_.ringBell();
  EXPECT_EQ(pump(), "\a");
  {
    ScreenBatch batch(screen_);
    screen_.ringBell();
    screen_.ringBell();
  }
  pump();
  EXPECT_EQ(term_.bells(), 3);
}

TEST_F(RendererTest, ASmallTerminalShowsANoticeAndTheScreenReturnsWhenItGrows) {
  quizScreen();
  pump();
  renderer_.setTerminalSize(60, 20);
  pump();
  // 80 x 24 runs the quiz while row 25 is blank, so that is the size asked.
  EXPECT_TRUE(startsWith(term_.rowText(1), "この端末は 60 x 20 です。")) << noticeDump();
  EXPECT_TRUE(shows("Vorna には 80 x 24 が必要です。")) << noticeDump();
  EXPECT_TRUE(shows("This terminal is 60 x 20; Vorna needs 80 x 24.")) << noticeDump();
  EXPECT_TRUE(shows("tmux set status off")) << noticeDump();
  EXPECT_TRUE(shows("To quit, press CTRL+C, then any key.")) << noticeDump();
  EXPECT_FALSE(shows("CTRL+T")) << "row 25 is not what is missing";
  EXPECT_FALSE(term_.cursorVisible());
  // While row 25 shows something, the size asked is 80 x 25.
  screen_.setFunctionKeyRow(true);
  pump();
  EXPECT_TRUE(shows("Vorna には 80 x 25 が必要です。")) << noticeDump();
  EXPECT_TRUE(shows("This terminal is 60 x 20; Vorna needs 80 x 25.")) << noticeDump();
  screen_.setFunctionKeyRow(false);
  pump();
  EXPECT_TRUE(shows("This terminal is 60 x 20; Vorna needs 80 x 24.")) << noticeDump();
  renderer_.setTerminalSize(80, 25);
  expectMatches();
}

// Below the notice the screen's last rows up to the cursor stay in view:
// what the program writes while the terminal is small (a typed answer, a
// break and the closing prompt) is seen as it happens.
TEST_F(RendererTest, TheNoticeShowsTheRowsUpToTheCursorAsTheyChange) {
  quizScreen();
  renderer_.setTerminalSize(60, 20);
  screen_.positionCursor(13, 2);
  screen_.printText(sjis("音階は ? "), false);
  screen_.setCursorShown(true);
  pump();
  const int promptRow = rowShowing(" 音階は ?");
  ASSERT_GT(promptRow, 0) << noticeDump();
  EXPECT_TRUE(term_.cursorVisible());
  EXPECT_EQ(term_.cursorRow(), promptRow);
  EXPECT_EQ(term_.cursorColumn(), 11);
  // One typed character rewrites its row only.
  screen_.putChar('c');
  const std::string bytes = pump();
  EXPECT_LT(bytes.size(), 120u) << bytes;
  EXPECT_TRUE(startsWith(term_.rowText(promptRow), " 音階は ? c")) << noticeDump();
  // Nothing changes that the notice shows: nothing is written.
  screen_.setColour(3);
  screen_.setGraphicsPoint(0, 0);
  screen_.fillArea(1, std::nullopt);
  EXPECT_EQ(pump(), "");
  screen_.setCursorShown(false);
  screen_.writeConsole(sjis("*Break*\r\n何かキーを押してください"));
  pump();
  EXPECT_FALSE(term_.cursorVisible());
  EXPECT_TRUE(startsWith(term_.rowText(20), "何かキーを押してください")) << noticeDump();
  EXPECT_TRUE(startsWith(term_.rowText(19), " 音階は ? c*Break*")) << noticeDump();
}

// On a very small terminal the rows up to the cursor keep room for a
// report and the closing prompt; the notice's first lines stay above them.
TEST_F(RendererTest, OnATinyTerminalTheRowsUpToTheCursorKeepTheirRoom) {
  quizScreen();
  renderer_.setTerminalSize(40, 10);
  screen_.positionCursor(5, 1);
  screen_.writeConsole(sjis("\r\n計算結果がオーバーフローしました(ERR=6)\r\nline=85\r\n\r\n何かキーを押してください"));
  pump();
  EXPECT_TRUE(startsWith(term_.rowText(1), "この端末は 40 x 10 です。")) << noticeDump();
  EXPECT_EQ(term_.rowText(4).find_first_not_of(' '), std::string::npos) << noticeDump();
  EXPECT_TRUE(startsWith(term_.rowText(7), "計算結果がオーバーフローしました")) << noticeDump();
  EXPECT_TRUE(startsWith(term_.rowText(8), "line=85")) << noticeDump();
  EXPECT_TRUE(startsWith(term_.rowText(10), "何かキーを押してください")) << noticeDump();
}

// On 80 x 24 the screen shows rows 1..24 while row 25 is blank; the
// function-key row (or anything else there) brings the notice, which says
// so, and hiding it brings the screen back.
TEST_F(TwentyFourRowsTest, RowsOneToTwentyFourUntilRowTwentyFiveIsUsed) {
  quizScreen();
  expectMatches(false, 24);
  EXPECT_FALSE(shows("80 x 24"));
  screen_.setColour(7);
  screen_.setFunctionKeyRow(true);
  pump();
  EXPECT_TRUE(shows("この端末は 80 x 24 です。Vorna には 80 x 25 が必要です。")) << noticeDump();
  EXPECT_TRUE(shows("25 行目にファンクションキーの行が出ています。CTRL+T で消せます。")) << noticeDump();
  EXPECT_TRUE(shows("Row 25 holds the function-key row; CTRL+T hides it.")) << noticeDump();
  screen_.setFunctionKeyRow(false);
  expectMatches(false, 24);
  // Text, a reverse blank and the cursor on row 25 are seen too.
  struct Case {
    const char* what;
    std::function<void()> use, clear;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"text", [&] { screen_.writeAt({25, 40}, 'x', 0); }, [&] { screen_.writeAt({25, 40}, ' ', 0); }},
      {"reverse blank",
       [&] {
         screen_.setColour(8 + 2);
         screen_.writeAt({25, 1}, ' ', 0);
         screen_.setColour(7);
       },
       [&] { screen_.writeAt({25, 1}, ' ', 0); }},
      {"cursor",
       [&] {
         screen_.positionCursor(25, 3);
         screen_.setCursorShown(true);
       },
       [&] { screen_.setCursorShown(false); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    c.use();
    pump();
    EXPECT_TRUE(shows("Row 25 is in use.")) << c.what << "\n" << noticeDump();
    c.clear();
    expectMatches(false, 24);
  }
  // Scrolling on a terminal whose scroll region is all of it.
  screen_.positionCursor(24, 1);
  for (int n = 0; n < 30; ++n) screen_.printText("line " + std::to_string(n), true);
  expectMatches(false, 24);
}

TEST_F(TwentyFourRowsTest, HandBackFromTheNoticeLeavesRowsOneToTwentyFourInPlace) {
  quizScreen();
  screen_.positionCursor(6, 3);
  screen_.printText("end", false);
  screen_.setFunctionKeyRow(true);
  pump();
  ASSERT_TRUE(shows("CTRL+T"));
  renderer_.handBack();
  expectMatches(/*handedBack=*/true, /*lastRow=*/24);
  EXPECT_TRUE(term_.cursorVisible());
  EXPECT_EQ(term_.cursorRow(), 6);
  EXPECT_EQ(term_.cursorColumn(), 6);
}

TEST_F(RendererTest, HandBackOnATooSmallTerminalLeavesTheTextAsLines) {
  quizScreen();
  screen_.positionCursor(13, 2);
  screen_.printText(sjis("音階は ? c"), true);
  screen_.writeConsole(sjis("*Break*\r\n何かキーを押してください\r\n"));
  renderer_.setTerminalSize(60, 20);
  pump();
  renderer_.handBack();
  // The emulator is wider than the terminal the program was told of; the
  // lines are what counts.
  pump();
  EXPECT_FALSE(shows("80 x 25")) << "the notice is gone";
  EXPECT_TRUE(startsWith(term_.rowText(1), "      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊"))
      << noticeDump();
  const std::vector<std::pair<int, std::string>> lines = {
      {2, "      ＊ 　       　絶 対 音 階 ト レ ー ニ ン グ     　  ＊"},
      {3, "出題数は"},
      {13, " 音階は ? c"},
      {14, "*Break*"},
      {15, "何かキーを押してください"},
      {23, std::string(64, ' ') + "OK: 3   MISS: 2"},
  };
  for (const auto& [row, text] : lines)
    EXPECT_TRUE(startsWith(term_.rowText(row), text)) << row << "\n" << noticeDump();
  EXPECT_EQ(term_.cursorRow(), 24);
  EXPECT_EQ(term_.cursorColumn(), 1);
  EXPECT_TRUE(term_.cursorVisible());
}

TEST_F(RendererTest, TheSameSizeAgainRepaintsWhatTheTerminalMayHaveLost) {
  // A shrink and a grow can reach the program as one resize signal with the
  // old size; the terminal has reflowed or cleared its cells meanwhile.
  quizScreen();
  pump();
  term_.feed("\x1b[2J");
  renderer_.setTerminalSize(80, 25);
  EXPECT_NE(pump(), "");
  expectMatches();
}

TEST_F(RendererTest, HandBackKeepsTheTextOnTheDefaultBackground) {
  quizScreen();
  screen_.setFunctionKeyRow(true);
  screen_.positionCursor(6, 3);
  screen_.printText("end", false);
  pump();
  const std::string prepared = renderer_.handBackBytes();
  renderer_.handBack();
  ASSERT_FALSE(sink_.writes.empty());
  EXPECT_EQ(sink_.writes.back(), prepared);
  const std::string bytes = pump();
  EXPECT_EQ(bytes.find(" q"), std::string::npos) << "the cursor shape, never changed, is left alone";
  EXPECT_NE(bytes.find("\x1b[r"), std::string::npos) << "scroll region reset";
  EXPECT_EQ(bytes.find("\x1b[?1049"), std::string::npos) << "never the alternate screen";
  expectMatches(/*handedBack=*/true, /*lastRow=*/24);
  for (int column = 1; column <= 80; ++column) {
    const ViewCell c = term_.cell(25, column);
    EXPECT_TRUE(c.ch == 0 || c.ch == U' ') << column;
    EXPECT_TRUE(c.defaultBackground) << column;
  }
  EXPECT_TRUE(term_.cursorVisible());
  EXPECT_EQ(term_.cursorRow(), 6);
  EXPECT_EQ(term_.cursorColumn(), 6);
  // Nothing is shown after the hand-back.
  const std::size_t before = sink_.writes.size();
  screen_.printText("later", false);
  EXPECT_EQ(sink_.writes.size(), before);
}

TEST_F(RendererTest, HandBackWithAPendingWrapLeavesTheCursorAtTheStartOfTheNextRow) {
  quizScreen();
  screen_.positionCursor(9, 71);
  screen_.printText("0123456789", false);
  renderer_.handBack();
  pump();
  EXPECT_EQ(term_.cursorRow(), 10);
  EXPECT_EQ(term_.cursorColumn(), 1);
}

TEST_F(RendererTest, TheEmergencyRestoreResetsColoursRegionAndCursor) {
  quizScreen();
  screen_.positionCursor(13, 20);
  screen_.setCursorShape(CursorShape::lowerHalf);
  screen_.setCursorShown(true);
  screen_.positionCursor(24, 1);
  screen_.newLine();  // the region is in use
  screen_.positionCursor(13, 20);
  pump();
  term_.feed(ScreenRenderer::emergencyRestore());
  EXPECT_EQ(term_.cursorRow(), 14) << "on the row below, not at the top";
  EXPECT_EQ(term_.cursorColumn(), 1);
  term_.feed("Q");
  const ViewCell q = term_.cell(14, 1);
  EXPECT_EQ(q.ch, U'Q');
  EXPECT_TRUE(q.defaultForeground);
  EXPECT_TRUE(q.defaultBackground);
  EXPECT_TRUE(term_.cursorVisible());
  EXPECT_EQ(term_.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE) << "the shape is left as it is";
  // The whole terminal scrolls again, not just rows 1..24.
  const std::string secondRow = term_.rowText(2);
  ASSERT_NE(term_.rowText(1), secondRow);
  term_.feed("\x1b[25;1H\n");
  EXPECT_EQ(term_.rowText(1), secondRow);
}

TEST_F(RendererTest, ResizingFromAnotherThreadLeavesTheScreenRight) {
  quizScreen();
  std::atomic<bool> done{false};
  std::thread resizer([&] {
    for (int n = 0; n < 2000 && !done.load(); ++n) renderer_.setTerminalSize(n % 2 == 0 ? 70 : 80, 25);
  });
  for (int n = 0; n < 300; ++n) screen_.printText("line " + std::to_string(n), true);
  done = true;
  resizer.join();
  renderer_.setTerminalSize(70, 25);
  renderer_.setTerminalSize(80, 25);
  expectMatches();
}

// Random sequences of the operations, each shown at once, must leave the
// emulator showing exactly the model.
void RendererTest::randomOperations() {
  std::mt19937 random(20260101);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::vector<std::string> pieces = {
      "a", "Zq", " ", sjis("あ"), sjis("漢字"), sjis("○"), sjis("×→"), sjis("ｱｲ"), sjis("＊＊"), "OK: 3 ", "\r",
  };
  quizScreen();
  const bool twentyFourRows = term_.rows() < 25;
  for (int step = 0; step < 1500; ++step) {
    if (twentyFourRows && pick(0, 9) == 0) {
      ScreenBatch batch(screen_);
      for (int column = 1; column <= 80; ++column) screen_.writeAt({25, column}, ' ', 0);
    }
    const int what = pick(0, 99);
    if (what < 30) {
      screen_.positionCursor(pick(1, 25), pick(1, 80));
    } else if (what < 40) {
      screen_.setColour(pick(0, 31));
    } else if (what < 75) {
      std::string text;
      for (int n = pick(1, 6); n > 0; --n)
        text += pieces[static_cast<std::size_t>(pick(0, static_cast<int>(pieces.size()) - 1))];
      screen_.printText(text, pick(0, 3) == 0);
    } else if (what < 85) {
      ScreenBatch batch(screen_);
      for (int n = pick(1, 30); n > 0; --n) screen_.newLine();
      screen_.printText("batch", false);
    } else if (what < 93) {
      const std::string c = pieces[static_cast<std::size_t>(pick(0, 7))];
      screen_.writeAt({pick(1, 25), pick(1, 80)}, static_cast<std::uint8_t>(c[0]),
                      c.size() > 1 ? static_cast<std::uint8_t>(c[1]) : 0);
    } else if (what < 95) {
      screen_.setCursorShown(pick(0, 1) == 1);
    } else if (what < 97) {
      screen_.clearScreen();
      if (pick(0, 1) == 1) {
        screen_.setGraphicsPoint(0, 0);
        screen_.fillArea(pick(0, 7), std::nullopt);
      }
    } else {
      renderer_.setTerminalSize(pick(60, 79), pick(20, 25));
      screen_.printText("small", false);
      renderer_.setTerminalSize(term_.columns(), term_.rows());
    }
    pump();
    if (twentyFourRows && row25Visible()) {
      if (!shows("Vorna needs 80 x 25")) {
        ADD_FAILURE() << "step " << step << ": no notice\n" << noticeDump();
        return;
      }
      continue;
    }
    const auto diffs = differences(term_, screen_, mode_, false, std::min(25, term_.rows()));
    if (!diffs.empty()) {
      for (const auto& d : diffs) ADD_FAILURE() << "step " << step << ": " << d;
      return;
    }
    if (screen_.cursorShown()) {
      const ScreenPosition c = screen_.cursor();
      ASSERT_EQ(term_.cursorRow(), c.row) << "step " << step;
      ASSERT_EQ(term_.cursorColumn(), std::min(c.column, 80)) << "step " << step;
    }
  }
}

TEST_F(RendererTest, RandomOperationsKeepTheTerminalEqualToTheModel) { randomOperations(); }

TEST_F(TwentyFourRowsTest, RandomOperationsShowRowsOneToTwentyFourOrTheNotice) { randomOperations(); }
// The cursor shapes sent while the line editor shows its block and its
// underline cursor, and at the hand-back, for a terminal that told its own
// shape (DECSCUSR 1 or 6) and for one that did not.
TEST(RendererCursorShape, HandedBackAsTheTerminalHadItOrLeftAlone) {
  struct Case {
    const char* what;
    std::optional<int> told;
    bool underline;                     // whether the underline is ever shown
    std::vector<std::string> expected;  // the DECSCUSR numbers sent, in order
    bool notice = false;                // the cursor is shown on the notice (80 x 24, function-key row on)
  };
  const std::vector<Case> cases = {
      {"told 1", 1, true, {"2", "4", "2", "1"}},
      {"told 6", 6, true, {"2", "4", "2", "6"}},
      {"told 6, block only", 6, false, {"2", "6"}},
      // Not told: the block is the terminal's own shape, untouched; after
      // the underline, the terminal's default is all there is to go back to.
      {"not told", std::nullopt, true, {"4", "0"}},
      {"not told, block only", std::nullopt, false, {}},
      {"told 6, at the notice", 6, true, {"2", "4", "2", "6"}, true},
      {"not told, at the notice", std::nullopt, true, {"4", "0"}, true},
      {"not told, block only, at the notice", std::nullopt, false, {}, true},
  };
  for (const Case& c : cases) {
    CollectingSink sink;
    ScreenRenderer renderer(sink, ColourMode::trueColour, 80, c.notice ? 24 : 25,
                            TerminalDefaults{c.told, std::nullopt});
    TextScreen screen;
    screen.setObserver(&renderer);
    if (c.notice) screen.setFunctionKeyRow(true);
    screen.setCursorShape(CursorShape::block);
    screen.setCursorShown(true);
    if (c.underline) {
      screen.setCursorShape(CursorShape::lowerHalf);
      screen.setCursorShape(CursorShape::block);
    }
    screen.setCursorShown(false);
    renderer.handBack();
    std::vector<std::string> sent;
    const std::string all = sink.all();
    const std::regex decscusr("\x1b\\[([0-9]*) q");
    for (auto m = std::sregex_iterator(all.begin(), all.end(), decscusr); m != std::sregex_iterator(); ++m) {
      sent.push_back((*m)[1].str());
    }
    EXPECT_EQ(sent, c.expected) << c.what;
  }
}

// What stays after the hand-back reads on the terminal's background: white
// in the terminal's own foreground everywhere; on a light background green,
// cyan and yellow darker (or, with the terminal's eight colours, in its own
// foreground); blue, red and magenta as they were. When nothing told the
// background, every colour is the terminal's own, and a reverse cell is in
// the terminal's reverse video.
TEST(RendererHandBackColours, ReadableOnLightAndDarkBackgrounds) {
  struct Case {
    ColourMode mode;
    std::optional<bool> light;
  };
  const std::vector<Case> cases = {
      {ColourMode::trueColour, true}, {ColourMode::trueColour, false}, {ColourMode::trueColour, std::nullopt},
      {ColourMode::ansi8, true},      {ColourMode::ansi8, false},      {ColourMode::ansi8, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode == ColourMode::ansi8 ? "ansi8" : "true colour") + " " +
                 (c.light ? (*c.light ? "light" : "dark") : "not told"));
    CollectingSink sink;
    ScreenRenderer renderer(sink, c.mode, 80, 25, TerminalDefaults{std::nullopt, c.light});
    TextScreen screen;
    screen.setObserver(&renderer);
    screen.clearScreen();
    screen.setGraphicsPoint(0, 0);
    screen.fillArea(1, std::nullopt);
    for (int colour = 1; colour <= 7; ++colour) {
      screen.setColour(colour);
      screen.positionCursor(1, colour);
      screen.printText("x", false);
    }
    screen.setColour(2 | 8);  // reverse green
    screen.positionCursor(2, 1);
    screen.printText("r", false);
    renderer.handBack();
    VTermView term(25, 80);
    term.feed(sink.all());
    const bool light = c.light.value_or(false);
    const ViewCell reversed = term.cell(2, 1);
    EXPECT_EQ(reversed.reverse, !c.light.has_value());
    if (!c.light) {
      EXPECT_TRUE(reversed.defaultForeground && reversed.defaultBackground);
    }
    for (int colour = 1; colour <= 7; ++colour) {
      SCOPED_TRACE(colour);
      const ViewCell v = term.cell(1, colour);
      EXPECT_TRUE(v.defaultBackground);
      const bool pale = colour == 2 || colour == 3 || colour == 6;
      if (colour == 7 || !c.light || (pale && light && c.mode == ColourMode::ansi8)) {
        EXPECT_TRUE(v.defaultForeground);
      } else if (c.mode == ColourMode::ansi8) {
        EXPECT_TRUE(v.indexedForeground);
        EXPECT_EQ(v.foregroundIndex, ansiIndex[static_cast<std::size_t>(colour)]);
      } else {
        const int scale = pale && light ? 2 : 1;
        const auto& e = rgb[static_cast<std::size_t>(colour)];
        EXPECT_EQ((std::array<int, 3>{v.fr, v.fg, v.fb}),
                  (std::array<int, 3>{e[0] / scale, e[1] / scale, e[2] / scale}));
      }
    }
  }
}

class AnsiRendererTest : public RendererTest {
 protected:
  AnsiRendererTest() : RendererTest(ColourMode::ansi8) {}
};

TEST_F(AnsiRendererTest, TheEightColoursUseTheTerminalsPalette) {
  quizScreen();
  for (int code = 0; code < 8; ++code) {
    screen_.setColour(code);
    screen_.positionCursor(10, 1 + code * 4);
    screen_.printText(sjis("色") + "x", false);
  }
  expectMatches();
  EXPECT_EQ(pump().find("38;2"), std::string::npos);
}

TEST_F(AnsiRendererTest, RandomOperationsKeepTheTerminalEqualToTheModel) { randomOperations(); }

class LargeTerminalTest : public RendererTest {
 protected:
  LargeTerminalTest() : RendererTest(ColourMode::trueColour, 30, 100) {}
};

TEST_F(LargeTerminalTest, RandomOperationsKeepTheTerminalEqualToTheModel) {
  randomOperations();
  expectOutsideIsDefault();
}

TEST_F(LargeTerminalTest, TheScreenSitsTopLeftAndTheRestKeepsTheDefaultBackground) {
  term_.feed("\x1b[44m\x1b[2J\x1b[0m");  // a shell left a coloured screen
  quizScreen();
  for (int n = 0; n < 3; ++n) screen_.printText("scrolling", true);
  expectMatches();
  expectOutsideIsDefault();
}

}  // namespace
}  // namespace vorna
