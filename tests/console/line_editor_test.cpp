// editLine on the screen model: echo, wrapping with pads, scrolling, the
// cursor while waiting, grouping of fast-typed characters, break and the
// end of input. Keys arrive in batches: each time the editor finds the
// queue empty it runs lineCheck, which here records what the screen shows
// and pushes the next batch (or ends the input when none is left).

#include "console/line_editor.h"

#include <gtest/gtest.h>

#include "console/redirected_key_decoder.h"

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/program_control.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

using Batch = std::vector<KeyEvent>;

KeyEvent ch(int b) { return KeyEvent::character(static_cast<std::uint8_t>(b)); }
KeyEvent key(SpecialKey k) { return KeyEvent::specialKey(k); }

// The keys that type a UTF-8 text (converted to Shift-JIS), a lead byte
// and its trail byte making one key.
Batch typed(std::string_view utf8) { return RedirectedKeyDecoder().feed(sjis(utf8)); }

const KeyEvent enter = ch(13);

struct CountingObserver : ScreenObserver {
  int updates = 0;
  void screenChanged(const TextScreen&) override { ++updates; }
};

class LineEditorTest : public ::testing::Test {
 protected:
  struct Wait {
    ScreenPosition cursor;
    bool shown;
    CursorShape shape;
    bool functionKeyRow;
    int updates;
  };

  LineEditorTest() { screen.setObserver(&observer); }

  void onWait() {
    waits.push_back(
        {screen.cursor(), screen.cursorShown(), screen.cursorShape(), screen.functionKeyRow(), observer.updates});
    if (breakOnWait && waits.size() > *breakOnWait) throw ProgramBreak{};
    if (next < batches.size()) {
      for (const KeyEvent& k : batches[next]) keys.push(k);
      ++next;
    } else {
      keys.endOfInput();
    }
  }

  std::optional<std::string> edit(std::vector<Batch> b) {
    batches = std::move(b);
    return editor.editLine();
  }

  void write(int row, int column, std::string_view utf8) {
    screen.positionCursor(row, column);
    screen.printText(sjis(utf8), false);
  }

  std::string rowStart(int row, std::size_t columns) const { return screen.rowText(row).substr(0, columns); }

  TextScreen screen;
  CountingObserver observer;
  KeyboardQueue keys;
  std::vector<Batch> batches;
  std::size_t next = 0;
  std::vector<Wait> waits;
  std::optional<std::size_t> breakOnWait;  // throw ProgramBreak at the wait after this many
  LineEditor editor{screen, keys, [this] { onWait(); }};
};

TEST_F(LineEditorTest, EchoesAtTheCursorAndReturnsTheLineAtEnter) {
  screen.positionCursor(5, 10);
  Batch keys = typed("ab\u3042");
  keys.push_back(enter);
  EXPECT_EQ(edit({keys}), sjis("ab\u3042"));
  EXPECT_EQ(screen.rowText(5).substr(9, 5), "ab\u3042");  // あ: three bytes of UTF-8
  EXPECT_EQ(screen.cursor(), (ScreenPosition{5, 14}));
  EXPECT_FALSE(screen.cursorShown());
}

TEST_F(LineEditorTest, ReShowsFromTheChangeAndBlanksWhatIsNoLongerCovered) {
  screen.positionCursor(5, 1);
  const std::string line(85, 'a');
  ASSERT_TRUE(edit({typed(line), {ch(27)}, {enter}}).has_value());
  EXPECT_EQ(screen.rowText(5), std::string(80, ' '));
  EXPECT_EQ(screen.rowText(6), std::string(80, ' '));
}

TEST_F(LineEditorTest, InsertAndDeleteShowTheNewLine) {
  screen.positionCursor(2, 1);
  const auto line = edit({typed("abcd"),
                          {key(SpecialKey::homeClear), key(SpecialKey::insert), ch('x')},
                          {key(SpecialKey::help), ch(8), ch(8)},
                          {enter}});
  EXPECT_EQ(line, "xab");
  EXPECT_EQ(rowStart(2, 6), "xab   ");
}

TEST_F(LineEditorTest, ShowsTheCursorOnlyWhileWaitingInTheShapeOfTheMode) {
  screen.positionCursor(3, 1);
  edit({{key(SpecialKey::insert)}, {key(SpecialKey::insert)}, {enter}});
  ASSERT_GE(waits.size(), 3u);
  EXPECT_TRUE(waits[0].shown);
  EXPECT_EQ(waits[0].shape, CursorShape::block);
  EXPECT_TRUE(waits[1].shown);
  EXPECT_EQ(waits[1].shape, CursorShape::lowerHalf);
  EXPECT_EQ(waits[2].shape, CursorShape::block);
  EXPECT_FALSE(screen.cursorShown());
}

TEST_F(LineEditorTest, AWideCharacterAtColumn80LeavesABlankAndStartsTheNextRow) {
  write(3, 80, "#");
  screen.positionCursor(3, 78);
  edit({typed("ab"), typed("\u3042"), {key(SpecialKey::left)}, {key(SpecialKey::left)}, {enter}});
  ASSERT_GE(waits.size(), 5u);
  EXPECT_EQ(screen.cell(3, 80).bytes[0], ' ');
  EXPECT_EQ(screen.cell(4, 1).part, CellPart::leftHalf);
  EXPECT_EQ(screen.rowText(4).substr(0, 4), "\u3042 ");
  EXPECT_EQ(waits[2].cursor, (ScreenPosition{4, 3}));
  EXPECT_EQ(waits[3].cursor, (ScreenPosition{4, 1}));  // on the character, not on the blank
  EXPECT_EQ(waits[4].cursor, (ScreenPosition{3, 79}));
}

TEST_F(LineEditorTest, APadThatIsNoLongerNeededIsTakenBack) {
  screen.positionCursor(3, 79);
  edit({typed("a\u3042"), {key(SpecialKey::homeClear), key(SpecialKey::del)}, {enter}});
  // The wide character now fits at 79..80; the next row is blanked.
  EXPECT_EQ(screen.cell(3, 79).part, CellPart::leftHalf);
  EXPECT_EQ(screen.cell(4, 1).bytes[0], ' ');
  EXPECT_EQ(screen.cell(4, 1).part, CellPart::single);
  EXPECT_EQ(screen.cell(4, 2).part, CellPart::single);
}

TEST_F(LineEditorTest, AnEchoStartingAtAPendingWrapBeginsOnTheNextRow) {
  write(2, 1, std::string(80, 'x'));
  ASSERT_TRUE(screen.wrapPending());
  edit({{ch('a'), enter}});
  EXPECT_EQ(screen.cell(3, 1).bytes[0], 'a');
  EXPECT_EQ(screen.rowText(2), std::string(80, 'x'));
}

TEST_F(LineEditorTest, EnterOnTheFirstRowOfATwoRowTextLeavesTheCursorThere) {
  screen.positionCursor(5, 1);
  edit({typed(std::string(90, 'a')), {key(SpecialKey::homeClear)}, {enter}});
  EXPECT_EQ(screen.cursor(), (ScreenPosition{5, 1}));
  EXPECT_EQ(screen.rowText(6).substr(0, 11), std::string(10, 'a') + " ");
}

TEST_F(LineEditorTest, TextRunningBelowTheWindowScrollsIt) {
  write(23, 1, "top");
  screen.positionCursor(24, 1);
  edit({typed(std::string(85, 'b')), {enter}});
  EXPECT_EQ(screen.scrollCount(), 1u);
  EXPECT_EQ(rowStart(22, 3), "top");
  EXPECT_EQ(screen.rowText(23), std::string(80, 'b'));
  EXPECT_EQ(rowStart(24, 6), "bbbbb ");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{24, 6}));
}

// Row 25 lies below the window: a text typed there goes on at column 1 of
// the next row as output does, which scrolls the window and puts it on
// row 24, while row 25 keeps its first 80 characters.
TEST_F(LineEditorTest, TextTypedOnRow25GoesOnInTheWindowScrollingIt) {
  struct Case {
    std::size_t length;
    std::uint32_t scrolls;
    std::string row23, row24, row25;  // the first characters expected there
    ScreenPosition cursor;
  };
  const std::string a80(80, 'a');
  const std::vector<Case> cases = {
      {5, 0, "", "top", "aaaaa ", {25, 6}},
      {80, 1, "top", "   ", a80, {24, 1}},  // filled exactly: the cursor goes on at once
      {85, 1, "top", "aaaaa ", a80, {24, 6}},
      {165, 2, a80, "aaaaa ", a80, {24, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    screen.clearScreen();
    waits.clear();
    next = 0;
    write(24, 1, "top");
    const std::uint32_t before = screen.scrollCount();
    screen.positionCursor(25, 1);
    edit({typed(std::string(c.length, 'a')), {enter}});
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(screen.scrollCount() - before, c.scrolls);
    EXPECT_EQ(rowStart(25, c.row25.size()), c.row25);
    EXPECT_EQ(rowStart(23, c.row23.size()), c.row23);
    EXPECT_EQ(rowStart(24, c.row24.size()), c.row24);
    EXPECT_EQ(waits.back().cursor, c.cursor);
  }
}

TEST_F(LineEditorTest, ErasingATextFromRow25BlanksEveryRowItCovered) {
  screen.positionCursor(25, 1);
  edit({typed(std::string(85, 'a')), {ch(27)}, {enter}});
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.rowText(24), std::string(80, ' '));
  EXPECT_EQ(waits.back().cursor, (ScreenPosition{25, 1}));
}

TEST_F(LineEditorTest, ACursorPastColumn80MovesToTheNextRowAtOnce) {
  screen.positionCursor(24, 1);
  edit({typed(std::string(80, 'c')), {enter}});
  EXPECT_EQ(screen.scrollCount(), 1u);
  EXPECT_EQ(screen.rowText(23), std::string(80, 'c'));
  EXPECT_EQ(screen.cursor(), (ScreenPosition{24, 1}));
}

TEST_F(LineEditorTest, The256thByteRingsTheBell) {
  screen.positionCursor(1, 1);
  const auto line = edit({typed(std::string(255, 'a')), {ch('b')}, {enter}});
  EXPECT_EQ(line, std::string(255, 'a'));
  EXPECT_EQ(screen.bellCount(), 1u);
}

TEST_F(LineEditorTest, AGroupThatDoesNotFitIsRefusedWhole) {
  screen.positionCursor(1, 1);
  const auto line = edit({typed(std::string(250, 'a')), typed("bcdefg"), {enter}});
  EXPECT_EQ(line, std::string(250, 'a'));
  EXPECT_EQ(screen.bellCount(), 1u);
}

TEST_F(LineEditorTest, CharactersTypedOneByOneFillTheLineToTheLimit) {
  screen.positionCursor(1, 1);
  std::vector<Batch> b{typed(std::string(250, 'a'))};
  for (char c : std::string("bcdefg")) b.push_back({ch(c)});
  b.push_back({enter});
  EXPECT_EQ(edit(b), std::string(250, 'a') + "bcdef");
  EXPECT_EQ(screen.bellCount(), 1u);
}

TEST_F(LineEditorTest, FastTypedCharactersAreShownInGroupsOf16) {
  screen.positionCursor(1, 1);
  edit({typed(std::string(20, 'a')), {enter}});
  ASSERT_GE(waits.size(), 2u);
  // A group of 16 and one of 4, then the cursor shown for the next wait.
  EXPECT_EQ(waits[1].updates - waits[0].updates, 3);
  EXPECT_EQ(screen.rowText(1).substr(0, 21), std::string(20, 'a') + " ");
}

TEST_F(LineEditorTest, CtrlTShowsAndHidesTheFunctionKeyRow) {
  screen.positionCursor(3, 4);
  edit({{ch(20)}, {ch(20)}, {enter}});
  ASSERT_GE(waits.size(), 3u);
  EXPECT_TRUE(waits[1].functionKeyRow);
  EXPECT_EQ(waits[1].cursor, (ScreenPosition{3, 4}));
  EXPECT_FALSE(waits[2].functionKeyRow);
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
}

TEST_F(LineEditorTest, CtrlCTypedMovesToTheEndThenBreaks) {
  screen.positionCursor(6, 1);
  EXPECT_THROW(edit({typed("abc"), {key(SpecialKey::homeClear)}, {ch(3)}}), ProgramBreak);
  EXPECT_EQ(screen.cursor(), (ScreenPosition{6, 4}));
  EXPECT_FALSE(screen.cursorShown());
}

TEST_F(LineEditorTest, ABreakTakenWhileWaitingEndsTheEditing) {
  screen.positionCursor(6, 1);
  breakOnWait = 1;
  EXPECT_THROW(edit({typed("abc"), {enter}}), ProgramBreak);
  EXPECT_FALSE(screen.cursorShown());
}

TEST_F(LineEditorTest, KeysTypedBeforeABreakAreHandledFirst) {
  screen.positionCursor(6, 1);
  breakOnWait = 0;  // the check would break at once
  for (const KeyEvent& k : typed("ab")) keys.push(k);
  keys.push(enter);
  EXPECT_EQ(edit({}), "ab");
  EXPECT_TRUE(waits.empty());
}

TEST_F(LineEditorTest, TheEndOfTheInputEndsTheEditingWithoutALine) {
  screen.positionCursor(6, 1);
  EXPECT_EQ(edit({typed("ab")}), std::nullopt);
  EXPECT_FALSE(screen.cursorShown());
}

}  // namespace
}  // namespace vorna

namespace vorna {
namespace {

// After any sequence of edits the rows of the echo show exactly the line:
// each character where the wrapping rule puts it, a blank in column 80
// before a double-byte character that did not fit, blanks after the end,
// and the cursor on the character at the cursor. The line is followed in a
// LineBuffer of its own, one key per batch (so no grouping), and the
// expected picture is drawn here independently of the editor.
class EchoFuzz : public LineEditorTest {
 protected:
  void check(const LineBuffer& line, ScreenPosition start, int step) {
    int row = start.row;
    int column = start.column;
    ScreenPosition cursorAt{};
    std::vector<std::vector<std::string>> expected(5, std::vector<std::string>(81, " "));
    auto put = [&](int r, int c, const std::string& s) {
      expected[static_cast<std::size_t>(r - start.row)][static_cast<std::size_t>(c)] = s;
    };
    std::size_t i = 0;
    while (i < line.length()) {
      const bool wideChar = isLeadByte(static_cast<std::uint8_t>(line.text[i]));
      const int w = wideChar ? 2 : 1;
      if (column + w - 1 > 80) {
        ++row;
        column = 1;
      }
      if (i == line.cursor) cursorAt = {row, column};
      put(row, column, line.text.substr(i, static_cast<std::size_t>(w)));
      if (wideChar) put(row, column + 1, "");
      column += w;
      i += static_cast<std::size_t>(w);
    }
    if (column > 80) {
      ++row;
      column = 1;
    }
    if (line.cursor == line.length()) cursorAt = {row, column};
    for (int r = start.row; r < start.row + 5; ++r) {
      for (int c = (r == start.row ? start.column : 1); c <= 80; ++c) {
        const Cell& cell = screen.cell(r, c);
        std::string shown;
        if (cell.part == CellPart::single) shown = std::string(1, static_cast<char>(cell.bytes[0]));
        if (cell.part == CellPart::leftHalf)
          shown = {static_cast<char>(cell.bytes[0]), static_cast<char>(cell.bytes[1])};
        ASSERT_EQ(shown, expected[static_cast<std::size_t>(r - start.row)][static_cast<std::size_t>(c)])
            << "row " << r << " column " << c << " after step " << step;
      }
    }
    ASSERT_EQ(waits.back().cursor, cursorAt) << "after step " << step;
  }
};

TEST_F(EchoFuzz, TheEchoAlwaysShowsTheLine) {
  const std::string aa = sjis("\u3042");
  const std::vector<KeyEvent> pool = {
      ch('a'),
      ch('b'),
      ch(' '),
      KeyEvent::doubleByte(static_cast<std::uint8_t>(aa[0]), static_cast<std::uint8_t>(aa[1])),
      KeyEvent::doubleByte(0x88, 0x9F),
      ch(8),
      ch(9),
      ch(2),
      ch(5),
      ch(6),
      ch(11),
      ch(14),
      ch(18),
      key(SpecialKey::left),
      key(SpecialKey::right),
      key(SpecialKey::insert),
      key(SpecialKey::del)};
  std::mt19937 random(4711);
  const ScreenPosition start{3, 70};
  LineBuffer line;
  constexpr int steps = 3000;
  for (int step = 0; step < steps; ++step) {
    const KeyEvent& k = pool[random() % pool.size()];
    batches.push_back({k});
    if (random() % 50 == 0) batches.push_back({ch(27)});  // now and then start over
  }
  batches.push_back({ch(13)});
  // The echo is checked at every wait, against the line as the keys so far made it.
  std::size_t checked = 0;
  screen.positionCursor(start.row, start.column);
  auto verify = [&] {
    // waits[n] follows batches[0..n-1].
    while (checked + 1 < waits.size()) {
      for (const KeyEvent& k : batches[checked]) applyKey(line, k);
      ++checked;
      check(line, start, static_cast<int>(checked));
      if (HasFatalFailure()) return;
    }
  };
  // Check at each wait by wrapping the scripted line check.
  LineEditor checkingEditor{screen, keys, [&] {
                              onWait();
                              verify();
                              if (HasFatalFailure()) throw ProgramBreak{};
                            }};
  try {
    checkingEditor.editLine();
  } catch (const ProgramBreak&) {
  }
  EXPECT_EQ(checked + 1, batches.size());  // every batch but the final Enter was checked
}

}  // namespace
}  // namespace vorna
