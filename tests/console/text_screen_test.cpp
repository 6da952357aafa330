/*
 * Drives a TextScreen through its public calls and reads back cells, cursor, scroll count and
 * graphics plane. Most tests build a fresh screen, put it in a known state, perform an operation
 * and compare the result with the 80-column, 25-row layout. The recurring subject is the pending
 * wrap: a character in column 80 leaves the cursor there, and what comes next decides whether a
 * new row begins. Text goes in as Shift-JIS bytes, while rowText gives back UTF-8, so lengths
 * taken from rowText count bytes and not columns. The last tests attach an observer to see how
 * often and when changes are reported.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include "support/raised_error.h"

#include <functional>
#include <string>
#include <vector>

#include "runtime/gcc_false_warnings.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

// Each string holds a lead byte and a trail byte, so tests can print it whole or pass [0] and [1]
// separately to putChar and writeAt.
const std::string a = sjis("あ");  // 0x82 0xA0
const std::string i = sjis("い");
const std::string u = sjis("う");

// Takes the call as a closure because the error has to be raised inside raisedError, which hands
// back its number for the comparison.
void expectError5(const std::function<void()>& operation) {
  EXPECT_EQ(vorna::test::raisedError(operation), errorNumber::argumentRange);
}

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Columns first..last of a row as text (single-byte cells only).
std::string columns(const TextScreen& s, int row, int first, int last) {
  // Both halves of a double-byte character store the same two bytes, so reading bytes[0] across
  // such a pair would give the lead byte twice.
  std::string out;
  for (int column = first; column <= last; ++column) out.push_back(static_cast<char>(s.cell(row, column).bytes[0]));
  return out;
}

// Fills every window row with its own letter so scrolls can be followed.
void letterRows(TextScreen& s) {
  // Row 1 gets A, row 23 gets W and row 24 gets X. Nothing ends with a new line, because one on
  // row 24 would already scroll the letters.
  for (int row = 1; row <= TextScreen::windowBottom; ++row) {
    s.positionCursor(row, 1);
    s.printText(std::string(1, static_cast<char>('A' + row - 1)), false);
  }
}

struct CountingObserver : ScreenObserver {
  int calls = 0;
  void screenChanged(const TextScreen&) override { ++calls; }
};

// --- Advancing, wrapping and new lines ---------------------------------------

struct PrintCase {
  const char* name;
  ScreenPosition start;
  // The filling is done by a separate printText call, so the case shows what a later call does
  // with a wrap it inherits.
  bool startPending;  // first fill the start row so the cursor waits to wrap
  std::string text;
  bool endLine;
  ScreenPosition expected;
  bool expectedPending = false;  // the cursor waits to wrap
};

class PrintTextTest : public ::testing::TestWithParam<PrintCase> {};

// An inherited wrap is carried out first, even for empty text: from row 3, "" with a new line goes
// to row 4 for the wrap and to row 5 for the line end. When the same call both fills the row and
// ends the line, it moves down just one row. Without a pending wrap, "abcdefgh" from column 75
// puts a to f in 75..80 and g and h on the next row, leaving the cursor in column 3.
TEST_P(PrintTextTest, LeavesTheCursorWhereTheRulesSay) {
  const PrintCase& c = GetParam();
  TextScreen s;
  s.positionCursor(c.start.row, c.start.column);
  // From column 1 this prints 80 characters, from column 75 it would print 6: exactly enough to
  // reach column 80 without wrapping.
  if (c.startPending) s.printText(repeat('p', 81 - c.start.column), false);
  s.printText(c.text, c.endLine);
  EXPECT_EQ(s.cursor(), c.expected);
  EXPECT_EQ(s.wrapPending(), c.expectedPending);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintTextTest,
    ::testing::Values(
        PrintCase{"eightyColumnsWaitToWrap", {1, 1}, false, repeat('x', 80), false, {1, 80}, true},
        PrintCase{"eightyColumnsThenNewLineLeaveNoEmptyRow", {1, 1}, false, repeat('x', 80), true, {2, 1}},
        PrintCase{"eightyOneColumnsWrapOneCharacter", {1, 1}, false, repeat('x', 81), false, {2, 2}},
        PrintCase{"textLongerThanTheRestWrapsByCharacter", {5, 75}, false, "abcdefgh", false, {6, 3}},
        PrintCase{"emptyLineAtColumnOneAdvancesOneRow", {3, 1}, false, "", true, {4, 1}},
        PrintCase{"emptyLineWhilePendingAdvancesTwoRows", {3, 1}, true, "", true, {5, 1}},
        PrintCase{"emptyTextWithoutNewLineWhilePendingStartsTheNextRow", {3, 1}, true, "", false, {4, 1}},
        PrintCase{"carriageReturnIsANewLine", {7, 10}, false, "ab\rc", false, {8, 2}},
        PrintCase{"newLineOnRow23StaysInTheWindow", {23, 4}, false, "", true, {24, 1}},
        PrintCase{"newLineOnRow24StaysOnRow24", {24, 4}, false, "", true, {24, 1}},
        PrintCase{"newLineOnRow25GoesToRow24", {25, 4}, false, "", true, {24, 1}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TextScreenWrap, TheCharacterAfterEightyColumnsStartsTheNextRow) {
  TextScreen s;
  s.printText(repeat('x', 80), false);
  // A separate call from the one that filled the row, so the waiting state has to survive between
  // printText and putChar.
  s.putChar('y');
  EXPECT_EQ(s.rowText(1), repeat('x', 80));
  EXPECT_EQ(s.cell(2, 1).bytes[0], 'y');
  EXPECT_EQ(s.cursor(), (ScreenPosition{2, 2}));
}

TEST(TextScreenWrap, ANewLineErasesNothing) {
  TextScreen s;
  s.printText("abcdef", false);
  // The cursor is put in the middle of the text so that clearing to the end of the row would show
  // up as a lost "cdef".
  s.positionCursor(1, 3);
  s.newLine();
  EXPECT_EQ(columns(s, 1, 1, 6), "abcdef");
  EXPECT_EQ(s.cursor(), (ScreenPosition{2, 1}));
}

// --- Scrolling ----------------------------------------------------------------

struct ScrollCase {
  const char* name;
  int row;
  bool scrolls;
};

class NewLineScrollTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(NewLineScrollTest, ScrollsOnlyFromTheWindowBottomOrBelow) {
  const ScrollCase& c = GetParam();
  TextScreen s;
  letterRows(s);
  // The mark on row 25 reveals a scroll that wrongly takes in the row below the window.
  s.positionCursor(25, 1);
  s.printText("Z", false);
  // Counted as a difference, so the check does not depend on what the preparation above did to the
  // counter.
  const std::uint32_t before = s.scrollCount();
  s.positionCursor(c.row, 2);
  s.newLine();
  EXPECT_EQ(s.scrollCount() - before, c.scrolls ? 1u : 0u);
  // After a scroll each window row shows the letter of the row below it: B on row 1, X on row 23
  // and a blank on row 24. Without one the letters stay at A, W and X.
  EXPECT_EQ(s.cell(1, 1).bytes[0], c.scrolls ? 'B' : 'A');
  EXPECT_EQ(s.cell(23, 1).bytes[0], c.scrolls ? 'X' : 'W');
  EXPECT_EQ(s.cell(24, 1).bytes[0], c.scrolls ? ' ' : 'X');
  EXPECT_EQ(s.cell(25, 1).bytes[0], 'Z') << "row 25 lies outside the window";
}

INSTANTIATE_TEST_SUITE_P(Rows, NewLineScrollTest,
                         ::testing::Values(ScrollCase{"row23", 23, false}, ScrollCase{"row24", 24, true},
                                           ScrollCase{"row25", 25, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextScreenScroll, TheNewBottomRowIsBlankInColourSevenAndColoursMoveWithText) {
  TextScreen s;
  // A colour other than 7 is in force during the scroll, so a new row that took over the current
  // colour would fail the comparison with Cell{}.
  s.setColour(4);
  s.positionCursor(24, 1);
  s.printText("red", false);
  s.newLine();
  EXPECT_EQ(columns(s, 23, 1, 3), "red");
  EXPECT_EQ(s.cell(23, 1).colour, 4);
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(s.cell(24, column), Cell{}) << column;
  }
}

TEST(TextScreenScroll, EighteenEmptyLinesMoveALineFromRow24ToRow5) {
  TextScreen s;
  s.positionCursor(24, 1);
  s.printText("last", true);  // its own new line scrolls it to row 23
  EXPECT_EQ(s.rowText(23).substr(0, 4), "last");
  // Every empty line starts on row 24 and scrolls once, so the text climbs from row 23 to 23 - 18
  // = 5.
  for (int n = 0; n < 18; ++n) s.printText("", true);
  EXPECT_EQ(s.rowText(5).substr(0, 4), "last");
  for (int row = 6; row <= 24; ++row) EXPECT_EQ(s.rowText(row), repeat(' ', 80)) << row;
  EXPECT_EQ(s.cursor(), (ScreenPosition{24, 1}));
}

// The quiz's tally line: 40 blanks, "OK:", a count, "  MISS:", a count.
TEST(TextScreenScroll, TallyLineEndsInColumn80WithSmallCountsAndScrollsWithLargerOnes) {
  struct Case {
    int right;
    int wrong;
    bool scrolls;
  };
  // From column 25 the 40 blanks reach column 64, "OK:" takes 65..67, " 3 " takes 68..70, "
  // MISS:" takes 71..77 and " 2 " takes 78..80. A second digit in either count makes the line one
  // column longer, which pushes its last blank into column 1 of row 24.
  for (const Case& c : std::vector<Case>{{3, 2, false}, {10, 2, true}, {3, 10, true}}) {
    SCOPED_TRACE(std::to_string(c.right) + "/" + std::to_string(c.wrong));
    TextScreen s;
    s.positionCursor(23, 25);
    s.printText(repeat(' ', 40) + "OK:", false);
    s.printNumber(Single(c.right), false);
    s.printText("  MISS:", false);
    s.printNumber(Single(c.wrong), false);
    if (!c.scrolls) {
      EXPECT_EQ(s.cursor(), (ScreenPosition{23, 80}));
      EXPECT_TRUE(s.wrapPending());
      EXPECT_EQ(columns(s, 23, 65, 80), "OK: 3   MISS: 2 ");
    } else {
      EXPECT_EQ(s.cursor(), (ScreenPosition{24, 2})) << "the last blank wrapped onto row 24";
    }
    // With small counts the cursor waits at the end of row 23, and newLine uses up that wrap: it
    // goes to row 24 without scrolling. With larger counts it is already on row 24, so the same
    // call scrolls.
    s.newLine();
    EXPECT_EQ(s.scrollCount(), c.scrolls ? 1u : 0u);
    EXPECT_EQ(s.cursor(), (ScreenPosition{24, 1}));
    // The line's start has moved up one row when it scrolled.
    EXPECT_EQ(columns(s, c.scrolls ? 22 : 23, 65, 67), "OK:");
  }
}

// --- Double-byte characters ----------------------------------------------------

TEST(TextScreenDoubleByte, AtColumn79ItFillsTheRowAndWaitsToWrap) {
  TextScreen s;
  s.positionCursor(2, 79);
  s.printText(a, false);
  EXPECT_EQ(s.cell(2, 79).part, CellPart::leftHalf);
  EXPECT_EQ(s.cell(2, 80).part, CellPart::rightHalf);
  EXPECT_EQ(s.cell(2, 79).bytes, (std::array<std::uint8_t, 2>{0x82, 0xA0}));
  // The cursor stays on the right half in column 80, just as it stays on a single-byte character
  // printed there.
  EXPECT_EQ(s.cursor(), (ScreenPosition{2, 80}));
  EXPECT_TRUE(s.wrapPending());
}

TEST(TextScreenDoubleByte, AtColumn80ItMovesToTheNextRowAndColumn80KeepsItsContent) {
  TextScreen s;
  s.positionCursor(2, 80);
  s.putChar('z');
  // Printing z left a wrap pending. Positioning again cancels it, so the move to row 3 comes from
  // the missing second column and not from that wrap.
  s.positionCursor(2, 80);
  s.printText(a, false);
  EXPECT_EQ(s.cell(2, 80).bytes[0], 'z');
  EXPECT_EQ(s.cell(2, 80).part, CellPart::single);
  EXPECT_EQ(s.cell(3, 1).part, CellPart::leftHalf);
  EXPECT_EQ(s.cell(3, 2).part, CellPart::rightHalf);
  EXPECT_EQ(s.cursor(), (ScreenPosition{3, 3}));
  // Three bytes are compared because the character takes three bytes in UTF-8, although it fills
  // two columns.
  EXPECT_EQ(s.rowText(3).substr(0, 3), "あ");
}

TEST(TextScreenDoubleByte, ALeadByteIsHeldUntilItsTrailByteArrives) {
  TextScreen s;
  s.positionCursor(4, 10);
  s.putChar(static_cast<std::uint8_t>(a[0]));
  // After the lead byte alone neither the cursor nor the cell has changed; both columns are
  // written together when the trail byte completes the pair.
  EXPECT_EQ(s.cursor(), (ScreenPosition{4, 10}));
  EXPECT_EQ(s.cell(4, 10), Cell{});
  s.putChar(static_cast<std::uint8_t>(a[1]));
  EXPECT_EQ(s.cell(4, 10).part, CellPart::leftHalf);
  EXPECT_EQ(s.cursor(), (ScreenPosition{4, 12}));
}

struct OverwriteCase {
  const char* name;
  std::string before;  // printed at column 10
  int column;          // where the new character goes
  std::string written;
  std::string expected;  // columns 9..14 as UTF-8 afterwards
};

class HalfOverwriteTest : public ::testing::TestWithParam<OverwriteCase> {};

// Writing over one half of a double-byte character must not leave the other half standing alone.
// With pairs in 10..11 and 12..13, a new pair in 11..12 cuts both, so columns 10 and 13 turn into
// blanks.
TEST_P(HalfOverwriteTest, TheOtherHalfBecomesABlankInTheColourInForce) {
  const OverwriteCase& c = GetParam();
  TextScreen s;
  s.positionCursor(1, 9);
  s.printText("." + c.before + "......", false);
  // Changed only after the first text is printed, so that blanks made by the overwriting can be
  // told from earlier cells by their colour.
  s.setColour(5);
  s.positionCursor(1, c.column);
  s.printText(c.written, false);
  const std::string row = s.rowText(1);
  // Columns 1..8 are single blanks, so column 9 starts at byte 8.
  EXPECT_EQ(row.substr(8, c.expected.size()), c.expected);
  // The invariant: a left half is always followed by its right half.
  for (int column = 1; column <= 80; ++column) {
    const Cell& cell = s.cell(1, column);
    if (cell.part == CellPart::leftHalf) {
      // Stops the test before the next lines read column + 1, which would lie beyond the row for a
      // left half in column 80.
      ASSERT_LT(column, 80);
      EXPECT_EQ(s.cell(1, column + 1).part, CellPart::rightHalf);
      EXPECT_EQ(s.cell(1, column + 1).bytes, cell.bytes);
    }
    if (cell.part == CellPart::rightHalf) {
      EXPECT_EQ(s.cell(1, column - 1).part, CellPart::leftHalf);
    }
  }
  // Every blank made by the rule is in colour 5.
  for (int column = 10; column <= 13; ++column) {
    // The prepared text has no blanks in these columns, only dots and double-byte characters, so a
    // blank found here must come from a cut pair.
    if (s.cell(1, column).bytes[0] == ' ') {
      EXPECT_EQ(s.cell(1, column).colour, 5) << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HalfOverwriteTest,
                         ::testing::Values(OverwriteCase{"singleOverRightHalfBlanksLeftHalf", a, 11, "x", ". x...."},
                                           OverwriteCase{"singleOverLeftHalfBlanksRightHalf", a, 10, "x", ".x ...."},
                                           OverwriteCase{"doubleExactlyOverDoubleBlanksNothing", a, 10, u, ".う...."},
                                           OverwriteCase{"doubleAcrossTwoDoublesBlanksBothOuterHalves", a + i, 11, u,
                                                         ". う ..."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextScreenDoubleByte, WriteAtLeavesTheCursorAndAppliesTheOverwriteRule) {
  TextScreen s;
  s.positionCursor(3, 20);
  s.printText(a, false);
  s.positionCursor(7, 7);
  // A second byte of 0 writes a single-byte character. Column 21 is the right half of the pair
  // printed at 20, so column 20 has to become a blank.
  s.writeAt({3, 21}, 'q', 0);
  EXPECT_EQ(s.cursor(), (ScreenPosition{7, 7}));
  EXPECT_EQ(s.cell(3, 20).bytes[0], ' ');
  EXPECT_EQ(s.cell(3, 20).part, CellPart::single);
  EXPECT_EQ(s.cell(3, 21).bytes[0], 'q');
  s.writeAt({3, 30}, static_cast<std::uint8_t>(i[0]), static_cast<std::uint8_t>(i[1]));
  EXPECT_EQ(s.cell(3, 30).part, CellPart::leftHalf);
  EXPECT_EQ(s.cell(3, 31).part, CellPart::rightHalf);
  // No wrapping: a double-byte character does not fit into column 80.
  s.writeAt({3, 80}, static_cast<std::uint8_t>(i[0]), static_cast<std::uint8_t>(i[1]));
  EXPECT_EQ(s.cell(3, 80), Cell{});
  EXPECT_EQ(s.cell(4, 1), Cell{});
}

// --- Limits -------------------------------------------------------------------

TEST(TextScreenLimits, PositionCursorAcceptsTheGridAndRefusesTheRestWithError5) {
  struct Case {
    std::optional<int> row, column;
    bool ok;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {25, 1, true},  {1, 1, true},   {24, 80, true}, {26, 1, false}, {0, 1, false},
      {1, 0, false},  {1, 81, false}, {-1, 5, false}, {5, -1, false}, {255, 1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row.value_or(-99)) + "," + std::to_string(c.column.value_or(-99)));
    TextScreen s;
    // A starting place that no case uses, so a refused call that still moved the cursor, even in
    // one coordinate, would be noticed.
    s.positionCursor(9, 9);
    if (c.ok) {
      s.positionCursor(c.row, c.column);
      EXPECT_EQ(s.cursor(), (ScreenPosition{*c.row, *c.column}));
    } else {
      expectError5([&] { s.positionCursor(c.row, c.column); });
      EXPECT_EQ(s.cursor(), (ScreenPosition{9, 9})) << "a refused position does not move the cursor";
    }
  }
}

TEST(TextScreenLimits, AnOmittedRowOrColumnKeepsItsValue) {
  TextScreen s;
  s.positionCursor(9, 30);
  s.positionCursor(std::nullopt, 12);
  EXPECT_EQ(s.cursor(), (ScreenPosition{9, 12}));
  s.positionCursor(4, std::nullopt);
  EXPECT_EQ(s.cursor(), (ScreenPosition{4, 12}));
  // Columns 12 to 80 are 69 columns, so the text ends exactly at the edge and leaves the wrap
  // pending.
  s.printText(repeat('x', 69), false);  // through column 80
  ASSERT_TRUE(s.wrapPending());
  // The omitted column is taken from the waiting cursor, so it is 80 and not column 1 of the next
  // row.
  s.positionCursor(6, std::nullopt);
  EXPECT_EQ(s.cursor(), (ScreenPosition{6, 80}));
  EXPECT_FALSE(s.wrapPending()) << "the pending wrap is cancelled";
}

// The limit follows the function-key row: while it is shown, row 24 is the last one accepted, and
// hiding it makes row 25 available again.
TEST(TextScreenLimits, Row25IsRefusedWhileTheFunctionKeyRowIsShown) {
  TextScreen s;
  s.setFunctionKeyRow(true);
  expectError5([&] { s.positionCursor(25, 1); });
  s.positionCursor(24, 1);
  s.setFunctionKeyRow(false);
  s.positionCursor(25, 1);
  EXPECT_EQ(s.cursor(), (ScreenPosition{25, 1}));
}

TEST(TextScreenLimits, SetColourAcceptsZeroTo31) {
  struct Case {
    int code;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{0, true}, {7, true}, {31, true}, {32, false}, {-1, false}, {255, false}}) {
    SCOPED_TRACE(c.code);
    TextScreen s;
    // Set first so that a refused code can be seen to leave the earlier colour in force.
    s.setColour(3);
    if (c.ok) {
      s.setColour(c.code);
      EXPECT_EQ(s.colour(), c.code);
    } else {
      expectError5([&] { s.setColour(c.code); });
      EXPECT_EQ(s.colour(), 3);
    }
  }
}

TEST(TextScreenLimits, OnlyScreenMode88IsKnown) {
  TextScreen s;
  s.printText("kept", false);
  s.selectScreenMode(88);
  EXPECT_EQ(columns(s, 1, 1, 4), "kept");
  for (int code : {0, 87, 89, -1}) expectError5([&] { s.selectScreenMode(code); });
}

// --- Numbers --------------------------------------------------------------------

TEST(TextScreenNumbers, PrintNumberWritesTheNumberTextAndOneBlank) {
  struct Case {
    Single value;
    std::string printed;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {Single::exactly(0.5f), " .5 "}, {Single(10000000), " 1E+07 "}, {Single(7), " 7 "},
      {Single(100), " 100 "},          {Single(-3), "-3 "},            {Single(0), " 0 "},
      {Single::exactly(12.5f), " 12.5 "},
  };
  // clang-format on
  for (const Case& c : cases) {
    TextScreen s;
    s.printNumber(c.value, false);
    EXPECT_EQ(s.rowText(1).substr(0, c.printed.size()), c.printed);
    // The cursor ends right behind the trailing blank: " .5 " is four characters long, so it stops
    // in column 5.
    EXPECT_EQ(s.cursor().column, 1 + static_cast<int>(c.printed.size()));
  }
}

// A number is not kept together at the edge. " 123 " from column 78 puts a blank, 1 and 2 on row
// 10 and "3 " on row 11; the new line then leads to row 12.
TEST(TextScreenNumbers, ANumberWrapsCharacterByCharacter) {
  TextScreen s;
  s.positionCursor(10, 78);
  s.printNumber(Single(123), true);
  EXPECT_EQ(columns(s, 10, 78, 80), " 12");
  EXPECT_EQ(columns(s, 11, 1, 2), "3 ");
  EXPECT_EQ(s.cursor(), (ScreenPosition{12, 1}));
}

TEST(TextScreenNumbers, ANumberAfterAPendingWrapStartsTheNextRow) {
  TextScreen s;
  s.printText(repeat('x', 80), false);
  s.printNumber(Single(5), false);
  // The sign blank is printed in column 1 of the new row; the wrap does not swallow it.
  EXPECT_EQ(columns(s, 2, 1, 3), " 5 ");
}

TEST(TextScreenNumbers, PrintFieldWritesTheFiveColumnField) {
  struct Case {
    Single value;
    std::string printed;
  };
  // Comes to about 66.67, which the field rounds to 67. The other cases show 12.5 rounding up to
  // 13, and 100000, too wide for five columns, printed in full behind a percent sign.
  const Single twoThirds = Single(2) / Single(3) * Single(100);
  // clang-format off
  const std::vector<Case> cases = {
      {twoThirds, "   67"},          {Single::exactly(12.5f), "   13"}, {Single::exactly(0.4f), "    0"},
      {Single(100000), "%100000"},   {Single(-3), "   -3"},             {Single(0), "    0"},
  };
  // clang-format on
  for (const Case& c : cases) {
    TextScreen s;
    s.positionCursor(8, 10);
    s.printField(c.value);
    EXPECT_EQ(columns(s, 8, 10, 9 + static_cast<int>(c.printed.size())), c.printed);
    // The cursor moves by what was really printed: column 15 after a five-column field, but column
    // 17 after "%100000".
    EXPECT_EQ(s.cursor(), (ScreenPosition{8, 10 + static_cast<int>(c.printed.size())})) << "no new line";
  }
}

// --- Clearing, the plane and the fill --------------------------------------------

TEST(TextScreenClear, ClearScreenBlanksEverythingAndKeepsTheColour) {
  TextScreen s;
  s.setColour(6);
  s.positionCursor(25, 3);
  s.printText("row25", false);
  s.positionCursor(12, 40);
  s.printText("middle", false);
  s.setGraphicsPoint(0, 0);
  // Colours the plane first, so the later check for colour 0 proves that clearScreen resets the
  // plane as well as the text.
  s.fillArea(1, std::nullopt);
  s.clearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.rowText(row), repeat(' ', 80)) << row;
  // Cleared cells go back to colour 7 although 6 is in force; 6 is used again only for text
  // printed afterwards.
  EXPECT_EQ(s.cell(12, 40).colour, 7);
  EXPECT_EQ(s.cursor(), (ScreenPosition{1, 1}));
  EXPECT_EQ(s.planeColourAt(13, 41), 0);
  EXPECT_EQ(s.colour(), 6);
  s.printText("after", false);
  EXPECT_EQ(s.cell(1, 1).colour, 6);
}

TEST(TextScreenPlane, FillFromTheOriginColoursTheWholeBlackPlane) {
  TextScreen s;
  s.clearScreen();
  s.setGraphicsPoint(0, 0);
  s.fillArea(1, std::nullopt);
  for (int y = 0; y < TextScreen::planeHeight; ++y) {
    for (int x = 0; x < TextScreen::planeWidth; ++x) {
      if (s.planeDot(x, y) != 1) {
        // FAIL leaves the test at the first wrong dot, so one mistake does not produce a message
        // for every dot of the plane.
        FAIL() << "dot " << x << "," << y << " is " << int(s.planeDot(x, y));
      }
    }
  }
  // Takes a text row and column instead of dot coordinates; 25, 80 is the bottom right cell.
  EXPECT_EQ(s.planeColourAt(25, 80), 1);
}

TEST(TextScreenPlane, FillStopsAtTheBorderColourAndRespectsTheStartingPoint) {
  struct Case {
    const char* name;
    int x, y;
    int fill;
    std::optional<int> border;
    int expected;  // the colour of the whole plane afterwards (it starts blue)
  };
  // The plane is entirely colour 1 before each case. With border 1 the starting dot is itself
  // border, so nothing is filled. Border 5 occurs nowhere, so the fill runs to the edges. Without
  // a border the fill colour 4 takes that part, and it is not on the plane either.
  const std::vector<Case> cases = {
      {"startOnTheBorderColourFillsNothing", 0, 0, 3, 1, 1},
      {"anotherBorderLetsTheFillThrough", 100, 200, 3, 5, 3},
      {"noBorderMeansTheFillColourIsTheBorder", 639, 399, 4, std::nullopt, 4},
      {"aPointOffThePlaneFillsNothing", 640, 0, 4, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen s;
    s.setGraphicsPoint(0, 0);
    s.fillArea(1, std::nullopt);
    s.setGraphicsPoint(c.x, c.y);
    s.fillArea(c.fill, c.border);
    EXPECT_EQ(s.planeDot(0, 0), c.expected);
    EXPECT_EQ(s.planeDot(639, 399), c.expected);
    EXPECT_EQ(s.planeDot(320, 1), c.expected);
  }
}

TEST(TextScreenPlane, FillColoursOutsideZeroToSevenAreError5) {
  TextScreen s;
  s.setGraphicsPoint(0, 0);
  expectError5([&] { s.fillArea(8, std::nullopt); });
  expectError5([&] { s.fillArea(-1, std::nullopt); });
  expectError5([&] { s.fillArea(1, 8); });
  // The refused calls, whether for the fill or the border colour, must raise the error before any
  // dot is coloured.
  EXPECT_EQ(s.planeDot(0, 0), 0);
}

// --- Console output ----------------------------------------------------------------

TEST(TextScreenConsole, CarriageReturnAndLineFeedMoveAsAConsoleDoes) {
  TextScreen s;
  letterRows(s);
  s.positionCursor(24, 5);
  // Here CR only returns to column 1 and LF only moves down, whereas printText treats a CR as a
  // complete new line. LF on row 24 scrolls, so "ab" ends up on row 23.
  s.writeConsole("ab\r\nline=" + a);
  EXPECT_EQ(s.scrollCount(), 1u) << "LF on row 24 scrolls";
  EXPECT_EQ(s.cell(23, 1).bytes[0], 'X');
  EXPECT_EQ(columns(s, 23, 5, 6), "ab");
  EXPECT_EQ(s.rowText(24).substr(0, 8), "line=あ");
  // "line=" takes five columns and the double-byte character two, so the cursor is in column 8.
  EXPECT_EQ(s.cursor(), (ScreenPosition{24, 8}));
  s.writeConsole("\n");
  EXPECT_EQ(s.cursor(), (ScreenPosition{24, 8})) << "LF keeps the column";
  s.writeConsole("\r");
  EXPECT_EQ(s.cursor(), (ScreenPosition{24, 1}));
  s.positionCursor(5, 9);
  s.writeConsole("\n");
  EXPECT_EQ(s.cursor(), (ScreenPosition{6, 9}));
}

// --- The editor's parts ---------------------------------------------------------------

// GCC 12 falsely reports -Wrestrict for the replace of the numbers at -O3.
VORNA_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
TEST(TextScreenFunctionKeys, TheRowShowsTheTenNumbersInTheColourInForce) {
  TextScreen s;
  s.setColour(6);
  s.positionCursor(3, 3);
  s.setFunctionKeyRow(true);
  std::string expected = repeat(' ', 80);
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    // Each key has eight columns: key 1 starts at offset 0, key 2 at offset 8 (column 9) and key
    // 10 at offset 72 (column 73).
    expected.replace(static_cast<std::size_t>((key - 1) * 8), number.size(), number);
  }
  EXPECT_EQ(s.rowText(25), expected);
  EXPECT_EQ(columns(s, 25, 73, 74), "10");
  EXPECT_EQ(s.cell(25, 9).colour, 6);
  // Drawing row 25 must not disturb the place where the next text will go.
  EXPECT_EQ(s.cursor(), (ScreenPosition{3, 3}));
  EXPECT_TRUE(s.functionKeyRow());
  s.setFunctionKeyRow(false);
  // Hiding the row blanks it; text that stood there before is not brought back.
  EXPECT_EQ(s.rowText(25), repeat(' ', 80));
  EXPECT_FALSE(s.functionKeyRow());
}
VORNA_GCC_FALSE_WARNING_END

TEST(TextScreenObserver, EveryOperationNotifiesOnceAndABatchOnceInAll) {
  TextScreen s;
  CountingObserver observer;
  // The screen receives a pointer, so the observer has to outlive the calls that report to it.
  s.setObserver(&observer);
  // clang-format off
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"clearScreen", [&] { s.clearScreen(); }},
      {"positionCursor", [&] { s.positionCursor(2, 2); }},
      {"setColour", [&] { s.setColour(2); }},
      {"printText", [&] { s.printText("long text", true); }},
      {"printNumber", [&] { s.printNumber(Single(12), true); }},
      {"printField", [&] { s.printField(Single(12)); }},
      {"putChar", [&] { s.putChar('x'); }},
      {"newLine", [&] { s.newLine(); }},
      {"selectScreenMode", [&] { s.selectScreenMode(88); }},
      {"setGraphicsPoint", [&] { s.setGraphicsPoint(0, 0); }},
      {"fillArea", [&] { s.fillArea(1, std::nullopt); }},
      {"writeConsole", [&] { s.writeConsole("a\r\nb"); }},
      {"setCursorShown", [&] { s.setCursorShown(true); }},
      {"setCursorShape", [&] { s.setCursorShape(CursorShape::lowerHalf); }},
      {"setFunctionKeyRow", [&] { s.setFunctionKeyRow(true); }},
      {"ringBell", [&] { s.ringBell(); }},
      {"writeAt", [&] { s.writeAt({1, 1}, 'w', 0); }},
  };
  // clang-format on
  for (const auto& [name, operation] : operations) {
    // All operations share one screen and one counter, so the count starts again for each. One
    // call is expected however much work is done: printText writes nine characters and a new line,
    // and selectScreenMode(88) leaves the text as it is.
    observer.calls = 0;
    operation();
    EXPECT_EQ(observer.calls, 1) << name;
  }
  observer.calls = 0;
  {
    ScreenBatch outer(s);
    s.printText("one", false);
    {
      // Batches nest: the end of the inner one must not report yet, and the single notification
      // comes when the outer one goes out of scope.
      ScreenBatch inner(s);
      s.putChar('x');
    }
    s.ringBell();
    // Checked while the outer batch is still open; after the closing brace the count would already
    // be 1.
    EXPECT_EQ(observer.calls, 0);
  }
  EXPECT_EQ(observer.calls, 1);
}

TEST(TextScreenObserver, TheObserverSeesTheFinishedOperation) {
  TextScreen s;
  struct Seeing : ScreenObserver {
    std::vector<std::string> rows;
    // Copies the row at the moment of the call, so a notification sent after the first character
    // would record "a" and two blanks.
    void screenChanged(const TextScreen& screen) override { rows.push_back(screen.rowText(1).substr(0, 3)); }
  } seeing;
  s.setObserver(&seeing);
  s.printText("abc", false);
  // Ends the test if nothing was recorded, before rows[0] is read.
  ASSERT_EQ(seeing.rows.size(), 1u);
  EXPECT_EQ(seeing.rows[0], "abc");
}

TEST(TextScreenEditorState, CursorFlagsAndBellAreKept) {
  TextScreen s;
  EXPECT_FALSE(s.cursorShown());
  s.setCursorShown(true);
  s.setCursorShape(CursorShape::lowerHalf);
  s.ringBell();
  s.ringBell();
  EXPECT_TRUE(s.cursorShown());
  EXPECT_EQ(s.cursorShape(), CursorShape::lowerHalf);
  // The bell is a counter and not a flag, so two rings in a row remain distinguishable.
  EXPECT_EQ(s.bellCount(), 2u);
}

}  // namespace
}  // namespace vorna
