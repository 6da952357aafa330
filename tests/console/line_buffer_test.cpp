// The pure editing step: every key of the editing table, the mode rule,
// the 255-byte limit and double-byte characters kept whole.

#include "console/line_buffer.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

// Takes an int so that control codes and bytes above 127, such as 0xB1, can be written as plain
// numbers.
KeyEvent ch(int b) { return KeyEvent::character(static_cast<std::uint8_t>(b)); }
// Builds one key from both bytes of a character. The text must be a single character that takes
// two bytes in Shift-JIS, since just the first two bytes are used.
KeyEvent wide(std::string_view utf8) {
  const std::string s = sjis(utf8);
  return KeyEvent::doubleByte(static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1]));
}
KeyEvent key(SpecialKey k) { return KeyEvent::specialKey(k); }

const KeyEvent enter = ch(13), backspace = ch(8), tab = ch(9), escape = ch(27);
const KeyEvent left = key(SpecialKey::left), right = key(SpecialKey::right), insert = key(SpecialKey::insert),
               del = key(SpecialKey::del), home = key(SpecialKey::homeClear), help = key(SpecialKey::help);
// Ctrl with a letter gives the letter's place in the alphabet: B is 2, K is 11, U is 21.
const KeyEvent ctrlB = ch(2), ctrlC = ch(3), ctrlE = ch(5), ctrlF = ch(6), ctrlK = ch(11), ctrlN = ch(14),
               ctrlR = ch(18), ctrlT = ch(20), ctrlU = ch(21);

// Each of these is two bytes long, so a + i has four bytes and its character starts are 0 and 2.
const std::string a = sjis("あ"), i = sjis("い"), u = sjis("う");

// One row of the editing table: the line before, the keys applied in turn, and the line after.
// Texts are Shift-JIS bytes, and both cursors are byte offsets from 0 up to the text's length.
struct EditCase {
  // Becomes the suffix of the test's name, so it must be unique in the suite and made of letters
  // and digits.
  const char* name;
  std::string text;
  // Must lie on a character start or at the end of the text. In "a" + a the valid values are 0, 1
  // and 3; 2 would be inside the wide character.
  std::size_t cursor;
  bool insertMode;
  std::vector<KeyEvent> keys;
  std::string expectedText;
  std::size_t expectedCursor;
  bool expectedInsert;
  // Number of keys that ring, summed over the whole sequence. Rows that leave it out expect
  // silence.
  int expectedBells = 0;
};

class EditStep : public ::testing::TestWithParam<EditCase> {};

// Sets the three fields directly, so a row can start from a state that would take many keys to
// reach, such as a full line with the cursor at 0.
TEST_P(EditStep, GivesTheExpectedLine) {
  const EditCase& c = GetParam();
  LineBuffer b;
  b.text = c.text;
  b.cursor = c.cursor;
  b.insertMode = c.insertMode;
  int bells = 0;
  // Keys run in order on the same buffer, so each one sees what the previous ones left; in the row
  // with insert, left and 'x', left ends insert mode and 'x' therefore overwrites.
  for (const KeyEvent& k : c.keys) bells += applyKey(b, k).bell ? 1 : 0;
  EXPECT_EQ(b.text, c.expectedText);
  EXPECT_EQ(b.cursor, c.expectedCursor);
  EXPECT_EQ(b.insertMode, c.expectedInsert);
  EXPECT_EQ(bells, c.expectedBells);
}

// One byte below the limit and exactly at it. From 254 a one-byte key still fits, while a
// double-byte one would need 256 and is refused.
const std::string s254(254, 'a'), s255(255, 'a');

// Tab goes to the next multiple of 8: from 5 it writes 3 blanks, from 8 it writes 8, and from 250
// it would need 6 and reach 256, one byte too many, so it rings and changes nothing. Overwriting
// half of a wide character blanks the other half: in "a" + i a wide key covers bytes 0 and 1, and
// the orphaned trail byte at 2 becomes a blank. Ctrl+F skips the rest of the word and then the
// separators: from 0 in "ab  cd" it passes 2 and stops at 4.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditStep,
    // clang-format off
    ::testing::Values(
        // Typing and the limit.
        EditCase{"the255thByteIsTaken", s254, 254, false, {ch('b')}, s254 + "b", 255, false},
        EditCase{"the256thByteRingsTheBell", s255, 255, false, {ch('b')}, s255, 255, false, 1},
        EditCase{"aWideCharacterAt254IsRefused", s254, 254, false, {wide("あ")}, s254, 254, false, 1},
        EditCase{"overwritingAFullLineIsAllowed", s255, 0, false, {ch('x')}, "x" + s255.substr(1), 1, false},
        EditCase{"insertingIntoAFullLineRingsTheBell", s255, 0, true, {ch('x')}, s255, 0, true, 1},
        EditCase{"insertModeMovesTheRestRight", "abc", 1, true, {ch('x')}, "axbc", 2, true},
        EditCase{"overwriteReplaces", "abc", 1, false, {ch('x')}, "axc", 2, false},
        EditCase{"halfWidthOverFullWidthLeavesABlank", a + i, 0, false, {ch('x')}, "x " + i, 1, false},
        EditCase{"fullWidthOverAHalfAndALeadBlanksTheCutCharacter", "a" + i, 0, false, {wide("あ")}, a + " ", 2,
                 false},
        EditCase{"fullWidthExactlyOverFullWidth", a + i, 0, false, {wide("う")}, u + i, 2, false},
        EditCase{"typedControlCharactersAreStored", "", 0, false,
                 {ch(1), ch(4), ch(15), ch(16), ch(17), ch(22), ch(23), ch(24), ch(25), ch(26)},
                 "\x01\x04\x0F\x10\x11\x16\x17\x18\x19\x1A", 10, false},
        EditCase{"halfWidthKatakanaIsTyped", "", 0, false, {ch(0xB1)}, "\xB1", 1, false},
        // Cursor keys.
        EditCase{"cursorRightAtTheEndAddsABlank", "ab", 2, false, {right}, "ab ", 3, false},
        EditCase{"cursorRightAtTheEndOfAFullLineRings", s255, 255, false, {right}, s255, 255, false, 1},
        EditCase{"cursorRightStepsOverAWideCharacter", a + "b", 0, false, {right}, a + "b", 2, false},
        EditCase{"control28IsCursorRight", "ab", 0, false, {ch(28)}, "ab", 1, false},
        EditCase{"cursorLeftAtTheStartDoesNothing", "ab", 0, false, {left}, "ab", 0, false},
        EditCase{"cursorLeftStepsOverAWideCharacter", "a" + a, 3, false, {left}, "a" + a, 1, false},
        EditCase{"control29IsCursorLeft", "ab", 2, false, {ch(29)}, "ab", 1, false},
        EditCase{"insertThenLeftThenTypingOverwrites", "abc", 3, false, {insert, left, ch('x')}, "abx", 3, false},
        EditCase{"homeGoesToTheStart", "abc", 2, true, {home}, "abc", 0, false},
        EditCase{"ctrlKGoesHome", "abc", 2, false, {ctrlK}, "abc", 0, false},
        EditCase{"helpGoesToTheEnd", "abc", 0, true, {help}, "abc", 3, false},
        EditCase{"ctrlNGoesToTheEnd", "abc", 0, false, {ctrlN}, "abc", 3, false},
        // Deleting.
        EditCase{"backspaceDeletesBeforeTheCursor", "abc", 2, false, {backspace}, "ac", 1, false},
        EditCase{"backspaceDeletesAWideCharacterWhole", "a" + a + "b", 3, false, {backspace}, "ab", 1, false},
        EditCase{"backspaceAtTheStartDeletesTheFirstCharacter", "abc", 0, false, {backspace}, "bc", 0, false},
        EditCase{"backspaceAtTheStartDeletesAWideFirstCharacter", a + "b", 0, false, {backspace}, "b", 0, false},
        EditCase{"backspaceOnAnEmptyLineDoesNothing", "", 0, false, {backspace}, "", 0, false},
        EditCase{"deleteTakesTheCharacterUnderTheCursor", "a" + a + "b", 1, true, {del}, "ab", 1, true},
        EditCase{"deleteAtTheEndDoesNothing", "ab", 2, false, {del}, "ab", 2, false},
        EditCase{"ctrlEErasesToTheEnd", "abcd", 1, true, {ctrlE}, "a", 1, false},
        EditCase{"escapeErasesTheLine", "abcd", 2, true, {escape}, "", 0, false},
        EditCase{"ctrlUErasesTheLine", "abcd", 2, false, {ctrlU}, "", 0, false},
        // Tab stops.
        EditCase{"tabAt5PutsThreeBlanks", "abcde", 5, false, {tab}, "abcde   ", 8, false},
        EditCase{"tabAt8PutsEightBlanks", "abcdefgh", 8, false, {tab}, "abcdefgh        ", 16, false},
        EditCase{"tabOverwritesInOverwriteMode", "abcdefghij", 2, false, {tab}, "ab      ij", 8, false},
        EditCase{"tabInsertsInInsertMode", "abc", 1, true, {tab}, "a       bc", 8, true},
        EditCase{"aTabThatDoesNotFitRings", std::string(250, 'a'), 250, false, {tab}, std::string(250, 'a'),
                 250, false, 1},
        // Words.
        EditCase{"ctrlFSkipsTheWordAndTheBlanks", "ab  cd", 0, false, {ctrlF}, "ab  cd", 4, false},
        EditCase{"ctrlFFromTheBlanks", "ab  cd", 2, false, {ctrlF}, "ab  cd", 4, false},
        EditCase{"ctrlFInTheLastWordGoesToTheEnd", "ab cd", 3, false, {ctrlF}, "ab cd", 5, false},
        EditCase{"katakanaAndPunctuationSeparate", "ab\xB1.cd", 0, false, {ctrlF}, "ab\xB1.cd", 4, false},
        EditCase{"wideCharactersAreWordCharacters", "a" + a + " b", 0, false, {ctrlF}, "a" + a + " b", 4, false},
        EditCase{"ctrlBToTheStartOfThisWord", "ab  cd", 5, false, {ctrlB}, "ab  cd", 4, false},
        EditCase{"ctrlBFromAWordStartToThePreviousWord", "ab  cd", 4, false, {ctrlB}, "ab  cd", 0, false},
        EditCase{"ctrlBOverAWideWord", "x " + a + i, 6, false, {ctrlB}, "x " + a + i, 2, false},
        // Mode, bell and keys without effect.
        EditCase{"insertToggles", "ab", 0, false, {insert}, "ab", 0, true},
        EditCase{"ctrlRToggles", "ab", 0, true, {ctrlR}, "ab", 0, false},
        EditCase{"bellKeys", "ab", 1, true,
                 {ch(7), ch(12), ch(30), ch(31), key(SpecialKey::up), key(SpecialKey::down),
                  key(SpecialKey::rollUp), key(SpecialKey::rollDown), key(SpecialKey::shiftF3),
                  key(SpecialKey::shiftF10)},
                 "ab", 1, true, 10},
        EditCase{"functionKeysDoNothing", "ab", 1, true,
                 {key(SpecialKey::f1), key(SpecialKey::f10), key(SpecialKey::shiftF1), key(SpecialKey::shiftF2)},
                 "ab", 1, true},
        EditCase{"lineFeedOnlyEndsInsertMode", "ab", 1, true, {ch(10)}, "ab", 1, false},
        EditCase{"ctrlCGoesToTheEnd", "abc", 0, true, {ctrlC}, "abc", 3, false}),
    // clang-format on
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Which keys switch insert mode off before they act, and which leave it.
struct ModeCase {
  const char* name;
  KeyEvent key;
  // The test starts with insert mode on, so false means the key switched it off and true means it
  // left it alone.
  bool insertAfter;
};

class ModeRule : public ::testing::TestWithParam<ModeCase> {};

// The cursor starts in the middle of the text so that moving and deleting keys have something to
// act on in both directions.
TEST_P(ModeRule, AppliesToTheKey) {
  LineBuffer b;
  b.text = "abc";
  b.cursor = 1;
  b.insertMode = true;
  applyKey(b, GetParam().key);
  EXPECT_EQ(b.insertMode, GetParam().insertAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, ModeRule,
    ::testing::Values(ModeCase{"enter", enter, false}, ModeCase{"left", left, false}, ModeCase{"ctrl29", ch(29), false},
                      ModeCase{"right", right, false}, ModeCase{"ctrl28", ch(28), false},
                      ModeCase{"home", home, false}, ModeCase{"ctrlK", ctrlK, false}, ModeCase{"help", help, false},
                      ModeCase{"ctrlN", ctrlN, false}, ModeCase{"ctrlF", ctrlF, false},
                      ModeCase{"ctrlB", ctrlB, false}, ModeCase{"ctrlE", ctrlE, false},
                      ModeCase{"escape", escape, false}, ModeCase{"ctrlU", ctrlU, false},
                      ModeCase{"lineFeed", ch(10), false}, ModeCase{"ctrlC", ctrlC, false},
                      ModeCase{"backspace", backspace, true}, ModeCase{"del", del, true}, ModeCase{"tab", tab, true},
                      ModeCase{"ctrlT", ctrlT, true}, ModeCase{"typing", ch('x'), true},
                      ModeCase{"wideTyping", wide("あ"), true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(EditEffects, SayWhatTheEditorHasToDo) {
  // The checks below share this buffer and build on one another, so their order matters.
  LineBuffer b;
  b.text = "abcd";
  b.cursor = 2;
  // Overwrites the 'c' at 2, giving "abxd" with the cursor at 3.
  EXPECT_EQ(applyKey(b, ch('x')).firstChanged, std::optional<std::size_t>(2));
  // A key that just moves the cursor reports no change, so there is nothing to redraw. The cursor
  // is back at 2.
  EXPECT_EQ(applyKey(b, left).firstChanged, std::nullopt);
  // Removes the 'b' before the cursor. The text is "axd" now, and it differs from offset 1 on.
  EXPECT_EQ(applyKey(b, backspace).firstChanged, std::optional<std::size_t>(1));
  EXPECT_TRUE(applyKey(b, enter).ended);
  EXPECT_TRUE(applyKey(b, ctrlT).toggleFunctionKeyRow);
  // Ctrl+C asks for a break without marking the line as ended, so a caller has to look at both
  // flags to tell it from Enter.
  const EditEffects brk = applyKey(b, ctrlC);
  EXPECT_TRUE(brk.breakRequested);
  EXPECT_FALSE(brk.ended);
}

TEST(TypeCharacters, AGroupThatDoesNotFitIsRefusedWhole) {
  LineBuffer b;
  b.text = std::string(250, 'a');
  b.cursor = 250;
  // Six bytes would make 256, one over the limit. None of them is stored, not even the five that
  // would fit.
  EXPECT_TRUE(typeCharacters(b, "bcdefg").bell);
  EXPECT_EQ(b.text, std::string(250, 'a'));
  // Five bytes make exactly 255, which is allowed. This also shows that the refused group left the
  // line usable.
  EXPECT_FALSE(typeCharacters(b, "bcdef").bell);
  EXPECT_EQ(b.text, std::string(250, 'a') + "bcdef");
  EXPECT_EQ(b.cursor, 255u);
}

TEST(TypeCharacters, AGroupInOverwriteModeEndingOnALeadByteBlanksItsCharacter) {
  LineBuffer b;
  b.text = "ab" + a;
  b.cursor = 0;
  // The text has four bytes, with the wide character at 2 and 3. The 'z' lands on its lead byte,
  // so the trail byte at 3 must turn into a blank, and the length stays 4.
  typeCharacters(b, "xyz");
  EXPECT_EQ(b.text, "xyz ");
}

TEST(CharacterSteps, TrailBytesThatLookLikeLeadBytesAreNotCharacterStarts) {
  // 0x88 0x9F: a two-byte character whose trail byte is also a lead byte.
  const std::string text =
      "\x88\x9F\x88\x9F"
      "a";
  EXPECT_EQ(nextCharacterStart(text, 0), 2u);
  // The byte before offset 4 is 0x9F, which on its own could pass for a lead byte. Only its place
  // in the sequence of characters, which start at 0, 2 and 4, tells that it is a trail byte.
  EXPECT_EQ(previousCharacterStart(text, 4), 2u);
  EXPECT_EQ(previousCharacterStart(text, 2), 0u);
  LineBuffer b;
  b.text = text;
  b.cursor = 4;
  // Has to remove bytes 2 and 3 together; taking just one would leave half a character in front of
  // the 'a'.
  applyKey(b, backspace);
  // The literal is split because an 'a' directly after \x9F would be read as another hex digit of
  // the escape.
  EXPECT_EQ(b.text,
            "\x88\x9F"
            "a");
  EXPECT_EQ(b.cursor, 2u);
}

}  // namespace
}  // namespace vorna

namespace vorna {
namespace {

// Keys of every kind in random order, with many double-byte characters
// (including ones whose trail byte looks like a lead byte): whatever the
// order, the line stays within its limit, the cursor on a character start,
// and no character is ever cut in half.
TEST(EditStepFuzz, RandomKeysKeepTheLineWhole) {
  // Includes Enter, which leaves the buffer open to further keys here. The trail byte 0x40 is also
  // the code of a plain ASCII character, the opposite trap to 0x9F, which looks like a lead byte.
  const std::vector<KeyEvent> pool = {ch('a'),
                                      ch('1'),
                                      ch(' '),
                                      ch(0xB1),
                                      ch(1),
                                      wide("あ"),
                                      KeyEvent::doubleByte(0x88, 0x9F),
                                      KeyEvent::doubleByte(0xE0, 0x40),
                                      backspace,
                                      tab,
                                      enter,
                                      escape,
                                      ctrlB,
                                      ctrlE,
                                      ctrlF,
                                      ctrlK,
                                      ctrlN,
                                      ctrlR,
                                      ctrlU,
                                      ch(10),
                                      ch(28),
                                      ch(29),
                                      left,
                                      right,
                                      insert,
                                      del,
                                      home,
                                      help,
                                      key(SpecialKey::up)};
  // The fixed seed gives the same keys on each run, so a failing round and step can be reached
  // again.
  std::mt19937 random(20261220);
  for (int round = 0; round < 200; ++round) {
    // Each round starts from an empty line, so a failure depends on at most 400 keys.
    LineBuffer b;
    for (int step = 0; step < 400; ++step) {
      const KeyEvent& k = pool[random() % pool.size()];
      applyKey(b, k);
      ASSERT_LE(b.length(), LineBuffer::capacity);
      ASSERT_LE(b.cursor, b.length());
      // Walking the text by characters lands exactly on its end and on the cursor.
      bool cursorOnStart = b.cursor == b.length();
      // Hides the string i declared near the top of the file.
      std::size_t i = 0;
      while (i < b.length()) {
        // The flag starts out true for a cursor at the end, since this loop stops before visiting
        // that offset.
        if (i == b.cursor) cursorOnStart = true;
        // Asked only at offsets reached by whole steps from 0, where a lead byte really begins a
        // character.
        const bool lead = isLeadByte(static_cast<std::uint8_t>(b.text[i]));
        // A lead byte in the last position has lost its trail byte. Without this check the step of
        // 2 would jump past the end and the damage would go unnoticed.
        ASSERT_FALSE(lead && i + 1 == b.length()) << "half a character at the end, round " << round;
        i += lead ? 2 : 1;
      }
      // With a single wide character and the cursor at 1, the walk visits 0 and then ends at 2, so
      // the flag stays false and the test fails here.
      ASSERT_TRUE(cursorOnStart) << "cursor inside a character, round " << round << " step " << step;
    }
  }
}

}  // namespace
}  // namespace vorna
