// promptedInput on the screen model: the prompt, the re-entry layout, the
// error message of a number item, the options, several targets, break and
// redirected input.

#include "console/line_input.h"

#include <gtest/gtest.h>

#include "console/redirected_key_decoder.h"

#include "support/raised_error.h"

#include <optional>
#include <string>
#include <vector>

#include "runtime/program_control.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

using Batch = std::vector<KeyEvent>;

KeyEvent ch(int b) { return KeyEvent::character(static_cast<std::uint8_t>(b)); }

// The keys that type a UTF-8 text (converted to Shift-JIS), a lead byte
// and its trail byte making one key.
Batch typed(std::string_view utf8) { return RedirectedKeyDecoder().feed(sjis(utf8)); }

// Rows as the model shows them, trailing blanks removed.
std::string trimmed(std::string row) {
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and compares equal to "".
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Runs the line input on one thread: when it waits for keys, onWait pushes the next batch into the
// queue, so a test sets up its batches before it calls input.
class LineInputTest : public ::testing::Test {
 protected:
  explicit LineInputTest(bool redirected = false) : keys(redirected) {}

  void onWait() {
    ++waits;
    // The count goes up first, so breakAtWait counts from 1, and the throw comes before the push,
    // so the wait that breaks delivers no keys.
    if (breakAtWait && waits == *breakAtWait) throw ProgramBreak{};
    if (next < batches.size()) {
      for (const KeyEvent& k : batches[next++]) keys.push(k);
    } else {
      // With the batches used up there is nothing left to type, so the input is ended.
      keys.endOfInput();
    }
  }

  std::string row(int r) const { return trimmed(screen.rowText(r)); }

  TextScreen screen;
  KeyboardQueue keys;
  std::vector<Batch> batches;
  std::size_t next = 0;
  std::size_t waits = 0;
  std::optional<std::size_t> breakAtWait;
  // Declared last because members are built in order and this one is given screen and keys.
  LineInput input{screen, keys, [this] { onWait(); }};
};

// "5,3" holds two items for one target, so the whole line is refused and n takes its value from
// the second line alone.
TEST_F(LineInputTest, ARefusedLineIsAskedAgainBelowAnEmptyRow) {
  screen.positionCursor(10, 1);
  batches = {typed("5,3\r"), typed("7\r")};
  Single n(2);
  input.inputNumber("P", n);
  EXPECT_EQ(n, Single(7));
  EXPECT_EQ(row(10), "P? 5,3");
  EXPECT_EQ(row(11), "");
  EXPECT_EQ(row(12), "\u518D\u5165\u529B\u3057\u3066\u304F\u3060\u3055\u3044");  // 再入力してください
  EXPECT_EQ(row(13), "P? 7");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{14, 1}));
}

// 1E39 is too large for a Single. The error text takes row 12, which moves the request to row 13
// and the new prompt to row 14, one lower than after a plain refusal.
TEST_F(LineInputTest, AnErrorWhileReadingANumberShowsItsMessageFirst) {
  screen.positionCursor(10, 1);
  batches = {typed("1E39\r"), typed("2\r")};
  Single n(9);
  input.inputNumber("P", n);
  EXPECT_EQ(n, Single(2));
  EXPECT_EQ(row(10), "P? 1E39");
  EXPECT_EQ(row(11), "");
  EXPECT_EQ(row(12), "計算結果がオーバーフローしました(ERR=6)");
  EXPECT_EQ(row(13), "再入力してください");
  EXPECT_EQ(row(14), "P? 2");
}

// The blanks around F# are typed and stay on the screen, but the stored answer loses them. Two
// blanks follow the mark: the prompt's own and the typed one.
TEST_F(LineInputTest, TheAnswerPromptShowsItsMarkBetweenTwoBlanks) {
  screen.positionCursor(13, 1);
  batches = {typed(" F# \r")};
  std::string answer = "old";
  input.inputText(sjis("音階は "), answer);
  EXPECT_EQ(answer, "F#");
  EXPECT_EQ(row(13), "音階は ?  F#");
}

// The targets start as "old" and 5, so the test can tell a stored empty text and zero from targets
// left alone.
TEST_F(LineInputTest, AnEmptyLineIsAcceptedForBothKinds) {
  screen.positionCursor(1, 1);
  batches = {typed("\r"), typed("\r")};
  std::string text = "old";
  Single n(5);
  input.inputText("T", text);
  input.inputNumber("N", n);
  EXPECT_EQ(text, "");
  EXPECT_EQ(n, Single(0));
  EXPECT_EQ(row(1), "T?");
  EXPECT_EQ(row(2), "N?");
}

// 78 letters, the mark and its blank fill exactly 80 columns, so the typed text starts in column 1
// of row 6.
TEST_F(LineInputTest, APromptEndingInColumn80PutsTheInputOnTheNextRow) {
  screen.positionCursor(5, 1);
  batches = {typed("a\r")};
  std::string text;
  input.inputText(std::string(78, 'x'), text);
  EXPECT_EQ(text, "a");
  EXPECT_EQ(row(5), std::string(78, 'x') + "?");
  EXPECT_EQ(row(6), "a");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{7, 1}));
}

TEST_F(LineInputTest, EnterOnTheFirstRowOfATwoRowTextGoesOnOverTheSecond) {
  screen.positionCursor(5, 1);
  // This local batch hides the fixture's queue of the same name; it reaches the queue through
  // batches.
  Batch keys = typed(std::string(90, 'a'));
  keys.push_back(KeyEvent::specialKey(SpecialKey::homeClear));
  keys.push_back(ch(13));
  batches = {keys};
  std::string text;
  input.inputText("Q", text);
  EXPECT_EQ(text, std::string(90, 'a'));
  EXPECT_EQ(screen.cursor(), (ScreenPosition{6, 1}));
  // Enter moved the cursor one row down from where it stood, not below the text. Z therefore
  // replaces the first of the 13 letters on row 6 and 12 remain.
  screen.printText("Z", false);
  EXPECT_EQ(row(6), "Z" + std::string(12, 'a'));  // 93 columns: 80 on row 5, 13 on row 6
}

// Without the mark its blank goes too: P is in column 1, ab in 2 and 3, and the cursor stays in
// column 4 of the same row.
TEST_F(LineInputTest, OptionsLeaveOutTheMarkAndTheNewLine) {
  screen.positionCursor(3, 1);
  batches = {typed("ab\r")};
  std::string text;
  const InputTarget targets[] = {&text};
  input.promptedInput("P", {.noQuestionMark = true, .stayOnRow = true}, targets);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(row(3), "Pab");
  EXPECT_EQ(screen.cursor(), (ScreenPosition{3, 4}));
}

// "F#" is one item for two targets and is refused. In "G, 3" the blank after the comma does not
// disturb the number.
TEST_F(LineInputTest, SeveralTargetsAreStoredTogetherOrNotAtAll) {
  screen.positionCursor(1, 1);
  batches = {typed("F#\r"), typed("G, 3\r")};
  std::string text = "old";
  Single n(1);
  const InputTarget targets[] = {&text, &n};
  input.promptedInput("S", {}, targets);
  EXPECT_EQ(text, "G");
  EXPECT_EQ(n, Single(3));
  EXPECT_EQ(row(3), "再入力してください");
}

TEST_F(LineInputTest, ABreakLeavesTheTargetUnchanged) {
  screen.positionCursor(1, 1);
  batches = {typed("F#,G\r"), typed("A")};
  breakAtWait = 3;  // after the refused line and the keys of the second attempt
  std::string text = "old";
  EXPECT_THROW(input.inputText("T", text), ProgramBreak);
  EXPECT_EQ(text, "old");
  // The cursor must be hidden again even when the input is left by an exception.
  EXPECT_FALSE(screen.cursorShown());
}

// Keys are pushed before the input starts and batches stays empty, so the first wait would already
// end the input.
class RedirectedLineInputTest : public LineInputTest {
 protected:
  RedirectedLineInputTest() : LineInputTest(true) {}
  void pushBytes(std::string_view bytes) {
    for (const KeyEvent& k : typed(bytes)) keys.push(k);
  }
};

TEST_F(RedirectedLineInputTest, CarriageReturnEndsALineAndLineFeedIsIgnored) {
  screen.positionCursor(1, 1);
  // One line feed lies inside F# and one follows the first carriage return, where it is still
  // queued when the second input begins; neither may reach a target.
  pushBytes("F\n#\r\n12\r\n");
  std::string text;
  Single n;
  input.inputText("T", text);
  input.inputNumber("N", n);
  EXPECT_EQ(text, "F#");
  EXPECT_EQ(n, Single(12));
  EXPECT_EQ(row(1), "T? F#");
}

TEST_F(RedirectedLineInputTest, TheEndOfTheInputRaisesError62) {
  screen.positionCursor(1, 1);
  // No carriage return follows, so the end comes in the middle of a line and "ab" must not be
  // stored.
  pushBytes("ab");
  keys.endOfInput();
  std::string text = "old";
  EXPECT_EQ(vorna::test::raisedError([&] { input.inputText("T", text); }), errorNumber::endOfFile);
  EXPECT_EQ(text, "old");
}

}  // namespace
}  // namespace vorna
