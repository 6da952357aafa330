/*
 * Feeds terminal bytes to KeyDecoder and compares the keys that come out with the expected ones,
 * both sides put through describeAll. A decoder carries state from call to call: bytes of an
 * unfinished sequence, a paste in progress and the time by which either must be settled. feed()
 * brings bytes and the current time, timeout() brings only the time, and deadline() tells when
 * that state runs out. Times are handed in by the tests, so nothing sleeps. Tables of complete
 * inputs go through expectDecodes, while the tests of splits, waits and pastes drive a decoder by
 * hand, with times that do not run backwards.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/key_description.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::describeAll;
using SK = SpecialKey;

// These helpers return DecodedKey rather than KeyEvent so that characters, special keys and break
// keys can stand side by side in one expected list.
DecodedKey ch(std::uint8_t b) { return KeyEvent::character(b); }
DecodedKey dbl(std::uint8_t lead, std::uint8_t trail) { return KeyEvent::doubleByte(lead, trail); }
DecodedKey sp(SpecialKey k) { return KeyEvent::specialKey(k); }
DecodedKey brk(BreakKey k) { return k; }

// The zero point of the tests' time. Only differences from it matter, so a step is written as t0
// plus an offset.
const KeyDecoder::TimePoint t0{};

struct Case {
  const char* what;
  std::string bytes;
  // An empty list means that the bytes are taken in and give no key, which is a result in its own
  // right and not a missing expectation.
  std::vector<DecodedKey> expected;
};

// Feeds the bytes in one piece; everything must come out at once, with no
// Escape left waiting for the timeout.
void expectDecodes(const std::vector<Case>& cases, const std::vector<KeyString>& keyStrings = {}) {
  for (const Case& c : cases) {
    // A new decoder for each case keeps a paste or half a sequence left by one row from changing
    // the next.
    KeyDecoder decoder(keyStrings);
    EXPECT_EQ(describeAll(decoder.feed(c.bytes, t0)), describeAll(c.expected)) << c.what;
    // A case must therefore end with a finished sequence: a last lone Escape would set a deadline
    // and fail here. Half a UTF-8 character sets none, so this check does not notice one; only the
    // comparison of keys can.
    EXPECT_FALSE(decoder.deadline().has_value()) << c.what << ": bytes left pending";
  }
}

// The numbers before the tilde have gaps, F5 being 15 but F6 17, so the key cannot be had by
// adding a constant. The Linux console form has a second bracket where other sequences have a
// number or a final byte, and the letter after it belongs to the sequence: ESC [ [ A is F1 and
// leaves no A behind.
TEST(KeyDecoder, FunctionKeysInEveryCommonForm) {
  // clang-format off
  expectDecodes({
      {"xterm F1", "\x1bOP", {sp(SK::f1)}},
      {"xterm F2", "\x1bOQ", {sp(SK::f2)}},
      {"xterm F3", "\x1bOR", {sp(SK::f3)}},
      {"xterm F4", "\x1bOS", {sp(SK::f4)}},
      {"xterm F5", "\x1b[15~", {sp(SK::f5)}},
      {"xterm F6", "\x1b[17~", {sp(SK::f6)}},
      {"xterm F7", "\x1b[18~", {sp(SK::f7)}},
      {"xterm F8", "\x1b[19~", {sp(SK::f8)}},
      {"xterm F9", "\x1b[20~", {sp(SK::f9)}},
      {"xterm F10", "\x1b[21~", {sp(SK::f10)}},
      {"rxvt F1", "\x1b[11~", {sp(SK::f1)}},
      {"rxvt F2", "\x1b[12~", {sp(SK::f2)}},
      {"rxvt F3", "\x1b[13~", {sp(SK::f3)}},
      {"rxvt F4", "\x1b[14~", {sp(SK::f4)}},
      {"Linux console F1", "\x1b[[A", {sp(SK::f1)}},
      {"Linux console F2", "\x1b[[B", {sp(SK::f2)}},
      {"Linux console F3", "\x1b[[C", {sp(SK::f3)}},
      {"Linux console F4", "\x1b[[D", {sp(SK::f4)}},
      {"Linux console F5", "\x1b[[E", {sp(SK::f5)}},
  });
  // clang-format on
}

// In the xterm form the second parameter is one more than the sum of the modifier bits, with SHIFT
// as 1, so 2 means SHIFT alone. The rxvt form has either numbers of its own, again with gaps (26
// is F4, 28 is F5), or the plain number closed by a dollar sign instead of a tilde: 17 is F6, so
// 17$ is SHIFT+F6.
TEST(KeyDecoder, ShiftedFunctionKeys) {
  // clang-format off
  expectDecodes({
      {"xterm SHIFT+F1", "\x1b[1;2P", {sp(SK::shiftF1)}},
      {"xterm SHIFT+F2", "\x1b[1;2Q", {sp(SK::shiftF2)}},
      {"xterm SHIFT+F3", "\x1b[1;2R", {sp(SK::shiftF3)}},
      {"xterm SHIFT+F4", "\x1b[1;2S", {sp(SK::shiftF4)}},
      {"xterm SHIFT+F5", "\x1b[15;2~", {sp(SK::shiftF5)}},
      {"xterm SHIFT+F6", "\x1b[17;2~", {sp(SK::shiftF6)}},
      {"xterm SHIFT+F7", "\x1b[18;2~", {sp(SK::shiftF7)}},
      {"xterm SHIFT+F8", "\x1b[19;2~", {sp(SK::shiftF8)}},
      {"xterm SHIFT+F9", "\x1b[20;2~", {sp(SK::shiftF9)}},
      {"xterm SHIFT+F10", "\x1b[21;2~", {sp(SK::shiftF10)}},
      {"old konsole SHIFT+F1", "\x1bO2P", {sp(SK::shiftF1)}},
      {"old VTE SHIFT+F2", "\x1bO1;2Q", {sp(SK::shiftF2)}},
      {"rxvt SHIFT+F3", "\x1b[25~", {sp(SK::shiftF3)}},
      {"rxvt SHIFT+F4", "\x1b[26~", {sp(SK::shiftF4)}},
      {"rxvt SHIFT+F5", "\x1b[28~", {sp(SK::shiftF5)}},
      {"rxvt SHIFT+F6", "\x1b[29~", {sp(SK::shiftF6)}},
      {"rxvt SHIFT+F7", "\x1b[31~", {sp(SK::shiftF7)}},
      {"rxvt SHIFT+F8", "\x1b[32~", {sp(SK::shiftF8)}},
      {"rxvt SHIFT+F9", "\x1b[33~", {sp(SK::shiftF9)}},
      {"rxvt SHIFT+F10", "\x1b[34~", {sp(SK::shiftF10)}},
      {"rxvt shift suffix", "\x1b[17$", {sp(SK::shiftF6)}},
  });
  // clang-format on
}

// SHIFT makes no difference to these keys: CSI 1;2A is the same up key as CSI A. Several byte
// forms lead to one key, as the terminals disagree, and some keys take another role: End gives
// help, Page Up rollDown and Page Down rollUp.
TEST(KeyDecoder, CursorAndEditingKeys) {
  expectDecodes({
      {"CSI up", "\x1b[A", {sp(SK::up)}},
      {"CSI down", "\x1b[B", {sp(SK::down)}},
      {"CSI right", "\x1b[C", {sp(SK::right)}},
      {"CSI left", "\x1b[D", {sp(SK::left)}},
      {"SS3 up", "\x1bOA", {sp(SK::up)}},
      {"SS3 down", "\x1bOB", {sp(SK::down)}},
      {"SS3 right", "\x1bOC", {sp(SK::right)}},
      {"SS3 left", "\x1bOD", {sp(SK::left)}},
      {"xterm SHIFT+up", "\x1b[1;2A", {sp(SK::up)}},
      {"rxvt SHIFT+left", "\x1b[d", {sp(SK::left)}},
      {"Home CSI H", "\x1b[H", {sp(SK::homeClear)}},
      {"Home SS3 H", "\x1bOH", {sp(SK::homeClear)}},
      {"Home CSI 1~ (Linux console, tmux, screen)", "\x1b[1~", {sp(SK::homeClear)}},
      {"Home CSI 7~ (rxvt)", "\x1b[7~", {sp(SK::homeClear)}},
      {"SHIFT+Home xterm", "\x1b[1;2H", {sp(SK::homeClear)}},
      {"SHIFT+Home rxvt", "\x1b[7$", {sp(SK::homeClear)}},
      {"End CSI F plays Help", "\x1b[F", {sp(SK::help)}},
      {"End SS3 F", "\x1bOF", {sp(SK::help)}},
      {"End CSI 4~", "\x1b[4~", {sp(SK::help)}},
      {"End CSI 8~ (rxvt)", "\x1b[8~", {sp(SK::help)}},
      {"Page Up plays Roll Down", "\x1b[5~", {sp(SK::rollDown)}},
      {"Page Down plays Roll Up", "\x1b[6~", {sp(SK::rollUp)}},
      {"Insert", "\x1b[2~", {sp(SK::insert)}},
      {"Delete", "\x1b[3~", {sp(SK::del)}},
      {"SHIFT+Delete", "\x1b[3;2~", {sp(SK::del)}},
  });
}

// Both Backspace bytes become 8, while Enter (13) and line feed (10) stay apart. The keypad's SS3
// letters lie 0x40 above their characters: p is 0x70 and gives 0x30, the digit 0, and M is 0x4D
// and gives 13. The equals sign, sent as X, does not follow that rule. The zero byte is built with
// a length because a plain literal would end at it and make an empty string.
TEST(KeyDecoder, ControlCharactersAndKeypad) {
  expectDecodes({
      {"Backspace 127", "\x7f", {ch(8)}},
      {"Backspace 8", "\x08", {ch(8)}},
      {"Tab", "\t", {ch(9)}},
      {"SHIFT+Tab", "\x1b[Z", {ch(9)}},
      {"Enter", "\r", {ch(13)}},
      {"line feed as sent", "\n", {ch(10)}},
      {"CTRL+A", "\x01", {ch(1)}},
      {"CTRL+U", "\x15", {ch(21)}},
      {"CTRL+@ has no key", std::string(1, '\0'), {}},
      {"keypad Enter", "\x1bOM", {ch(13)}},
      {"keypad 0", "\x1bOp", {ch('0')}},
      {"keypad 9", "\x1bOy", {ch('9')}},
      {"keypad +", "\x1bOk", {ch('+')}},
      {"keypad =", "\x1bOX", {ch('=')}},
      {"printable run", "F# c", {ch('F'), ch('#'), ch(' '), ch('c')}},
  });
}

// What ALT and CTRL do depends on the key. Cursor and editing keys are dropped with them, function
// keys ignore them and keep only SHIFT, and printable characters lose just the ALT prefix. Taking
// 1 from the parameter leaves the modifier bits: in CSI 15;6~ that is 5, CTRL (4) and SHIFT (1),
// hence shiftF5. ALT with Backspace, Tab or Enter gives nothing, so the prefix must not simply be
// stripped before every byte.
TEST(KeyDecoder, AltAndCtrlWithKeys) {
  expectDecodes({
      {"Alt+up", "\x1b[1;3A", {}},
      {"CTRL+up", "\x1b[1;5A", {}},
      {"Meta+up", "\x1b[1;9A", {}},
      {"ESC-prefixed Alt+up", "\x1b\x1b[A", {}},
      {"ESC-prefixed Alt+Home", "\x1b\x1bOH", {}},
      {"rxvt CTRL+up", "\x1bOa", {}},
      {"CTRL+Delete", "\x1b[3;5~", {}},
      {"rxvt CTRL+Insert", "\x1b[2^", {}},
      {"CTRL+SHIFT+Home", "\x1b[1;6H", {}},
      {"Alt+Page Down", "\x1b[6;3~", {}},
      {"CTRL+F1 is F1", "\x1b[1;5P", {sp(SK::f1)}},
      {"Alt+F2 is F2", "\x1b[1;3Q", {sp(SK::f2)}},
      {"CTRL+SHIFT+F5", "\x1b[15;6~", {sp(SK::shiftF5)}},
      {"ESC-prefixed Alt+F1", "\x1b\x1bOP", {sp(SK::f1)}},
      {"rxvt CTRL+F1", "\x1b[11^", {sp(SK::f1)}},
      {"rxvt CTRL+SHIFT+F6", "\x1b[17@", {sp(SK::shiftF6)}},
      {"Alt+x is x", "\x1bx", {ch('x')}},
      {"Alt+Escape", "\x1b\x1bx", {ch('x')}},
      {"Alt+Backspace 127", "\x1b\x7f", {}},
      {"Alt+Backspace 8", "\x1b\x08", {}},
      {"Alt+Tab", "\x1b\t", {}},
      {"Alt+Enter", "\x1b\r", {}},
      {"Alt+SHIFT+Tab", "\x1b[1;3Z", {}},
      {"Alt+keypad Enter", "\x1bO3M", {}},
      {"Alt+full-width digit", "\x1b\xef\xbc\x91", {dbl(0x82, 0x50)}},
      {"Alt+half-width katakana", "\x1b\xef\xbd\xb1", {ch(0xB1)}},
  });
}

// These keys come out as BreakKey values in their place among the characters and not as characters
// 3, 19 or 17. An ALT prefix does not hide them. F11 gives a key only with CTRL, whereas F12 is
// stop with or without it. The literal with 0x03 is cut in two because a hex escape would
// otherwise take the following b as one more digit.
TEST(KeyDecoder, BreakPauseAndPrinterEchoKeys) {
  // clang-format off
  expectDecodes({
      {"CTRL+C", "\x03", {brk(BreakKey::ctrlC)}},
      {"CTRL+S", "\x13", {brk(BreakKey::pause)}},
      {"CTRL+Q is never typed", "\x11", {brk(BreakKey::resume)}},
      {"Alt+CTRL+Q", "\x1b\x11", {brk(BreakKey::resume)}},
      {"F12 is STOP", "\x1b[24~", {brk(BreakKey::stop)}},
      {"CTRL+F12 is STOP", "\x1b[24;5~", {brk(BreakKey::stop)}},
      {"CTRL+F11 is CTRL+COPY", "\x1b[23;5~", {brk(BreakKey::printerEcho)}},
      {"rxvt CTRL+F11", "\x1b[23^", {brk(BreakKey::printerEcho)}},
      {"F11 alone has no printer", "\x1b[23~", {}},
      {"SHIFT+F11", "\x1b[23;2~", {}},
      {"Alt+CTRL+C", "\x1b\x03", {brk(BreakKey::ctrlC)}},
      {"among keys, in order", "a\x03" "b", {ch('a'), brk(BreakKey::ctrlC), ch('b')}},
  });
  // clang-format on
}

TEST(KeyDecoder, TheTerminalsSuspendCharacterIsTheSuspendKeyAndNoCharacter) {
  struct SuspendCase {
    const char* what;
    // The byte that the terminal is set to suspend with; with no value, no byte is the suspend
    // key.
    std::optional<std::uint8_t> suspendByte;
    std::string bytes;
    std::vector<DecodedKey> expected;
  };
  const DecodedKey suspend = SuspendKey{};
  // clang-format off
  const std::vector<SuspendCase> cases = {
      {"CTRL+Z", 0x1A, "\x1a", {suspend}},
      {"between digits of an answer", 0x1A, "1\x1a" "2\r", {ch('1'), suspend, ch('2'), ch(13)}},
      {"Alt+CTRL+Z", 0x1A, "\x1b\x1a", {suspend}},
      {"another suspend character (stty susp ^Y)", 0x19, "\x19\x1a", {suspend, ch(0x1A)}},
      {"no suspend character: CTRL+Z is a character", std::nullopt, "\x1a", {ch(0x1A)}},
      {"dropped inside a paste", 0x1A, "\x1b[200~a\x1a" "b\x1b[201~", {ch('a'), ch('b')}},
      {"Escape is never taken for it", 0x1B, "\x1b[A", {sp(SK::up)}},
      {"CTRL+C stays the break key", 0x1A, "\x03", {brk(BreakKey::ctrlC)}},
  };
  // clang-format on
  for (const SuspendCase& c : cases) {
    // The byte belongs to the decoder and is not fixed at CTRL+Z: with 0x19 configured, 0x1A comes
    // out as an ordinary character.
    KeyDecoder decoder({}, TerminalEncoding::utf8, c.suspendByte);
    std::vector<DecodedKey> got = decoder.feed(c.bytes, t0);
    // One second is well past the Escape wait, so a byte still held back would turn into a key
    // here and spoil the comparison.
    for (DecodedKey& k : decoder.timeout(t0 + 1s)) got.push_back(k);
    EXPECT_EQ(describeAll(got), describeAll(c.expected)) << c.what;
  }
}

// The answers are recognised by their introducer and end at ST or, in the colour case, at BEL. An
// Escape that does not make an ST breaks the answer off and starts a sequence of its own, so the
// up key after the unfinished colour is not lost. An introducer followed by a letter, as in ESC ]
// x, is taken as ALT with a character, and both characters are delivered.
TEST(KeyDecoder, LateTerminalAnswersAreDroppedWhole) {
  // clang-format off
  expectDecodes({
      {"background colour, ST", "a\x1b]11;rgb:ffff/ffff/dddd\x1b\\b", {ch('a'), ch('b')}},
      {"background colour, BEL", "\x1b]11;rgb:00/00/00\ab", {ch('b')}},
      {"cursor shape", "\x1bP1$r2 q\x1b\\b", {ch('b')}},
      {"cursor shape refused", "\x1bP0$r\x1b\\b", {ch('b')}},
      {"device attributes", "\x1b[?62;22c" "b", {ch('b')}},
      {"broken off by a key", "\x1b]11;rgb:00\x1b[Ab", {sp(SK::up), ch('b')}},
      {"Alt+] and Alt+P with more", "\x1b]x\x1bPq", {ch(']'), ch('x'), ch('P'), ch('q')}},
  });
  // clang-format on
  // Split anywhere, an answer is still dropped whole.
  KeyDecoder decoder;
  // The first cut falls within the number, where the decoder has only ESC ] 1 and must hold it
  // without giving a character.
  EXPECT_TRUE(decoder.feed("\x1b]1", t0).empty());
  EXPECT_TRUE(decoder.feed("1;rgb:ff/ff", t0 + 1ms).empty());
  // The terminator arrives in the same piece as the z, so the dropping has to stop exactly after
  // the backslash.
  EXPECT_EQ(describeAll(decoder.feed("/ff\x1b\\z", t0 + 2ms)), describeAll(std::vector{ch('z')}));
  // Alt+] or Alt+P alone, once nothing more comes, is the character.
  for (const char* alone : {"\x1b]", "\x1bP", "\x1bP1$"}) {
    KeyDecoder d;
    // The message starts one byte in, which leaves the Escape itself out of the test's output.
    EXPECT_TRUE(d.feed(alone, t0).empty()) << alone + 1;
    const std::vector<DecodedKey> settled = d.timeout(t0 + KeyDecoder::escapeTimeout);
    // The assertion has to stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(settled.empty()) << alone + 1;
    // Only the first key is compared, so for ESC P 1 $ nothing is laid down about the bytes after
    // the P. The Escape is not delivered in these cases, unlike a given-up ESC [, which yields
    // character 27 and then the bracket.
    EXPECT_EQ(describeAll(std::vector{settled.front()}),
              describeAll(std::vector{ch(static_cast<std::uint8_t>(alone[1]))}));
  }
}

// Unknown sequences vanish up to and including their final byte, so no stray digits or tilde reach
// the program as text. A control byte or an Escape inside a sequence ends it and is then handled
// itself: CSI 12 followed by 13 gives Enter. The over-long row also shows that a sequence being
// dropped sets no deadline.
TEST(KeyDecoder, UnknownAndBrokenSequencesAreDroppedWhole) {
  expectDecodes({
      {"unknown number", "a\x1b[99~b", {ch('a'), ch('b')}},
      {"device attributes reply", "\x1b[?1;2c", {}},
      {"SGR mouse report", "\x1b[<0;10;5M", {}},
      {"unknown SS3 final", "\x1bO~", {}},
      {"three parameters", "\x1b[1;2;3X", {}},
      {"end of a paste never begun", "\x1b[201~", {}},
      {"intermediate byte", "\x1b[1 q", {}},
      {"broken off by a new sequence", "\x1b[1\x1b[A", {sp(SK::up)}},
      {"broken off by Enter", "\x1b[12\r", {ch(13)}},
      {"Linux console form broken off", "\x1b[[\r", {ch(13)}},
      {"over-long garbage", "\x1b[" + std::string(40, '1'), {}},
  });
}

// A sequence too long for a key goes whole, its final byte with it, however
// the terminal's bytes are split between reads: fed whole and split in two
// at every byte, 10 ms apart, the keys are the same.
TEST(KeyDecoder, AnOverLongSequenceIsDroppedWholeHoweverItsBytesAreSplit) {
  // clang-format off
  const std::vector<Case> cases = {
      {"over-long with its final byte", "\x1b[" + std::string(40, '1') + "~a", {ch('a')}},
      {"a parameter byte after the intermediates breaks it off", "\x1b[" + std::string(33, '1') + "++1a",
       {ch('1'), ch('a')}},
      {"broken off by Enter", "\x1bO" + std::string(35, '2') + "\r", {ch(13)}},
      {"after an Alt prefix", "\x1b\x1b[" + std::string(40, ';') + "Ax", {ch('x')}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Split 0 and split size() send everything in one piece, with an empty feed before or after
    // it. The first row has 44 bytes and so is run 45 times.
    for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
      KeyDecoder decoder;
      std::vector<DecodedKey> keys = decoder.feed(c.bytes.substr(0, split), t0);
      // Ten milliseconds is less than the Escape wait of 50, so a split right after the Escape
      // must not give it up as a key.
      for (const DecodedKey& k : decoder.feed(c.bytes.substr(split), t0 + 10ms)) keys.push_back(k);
      for (const DecodedKey& k : decoder.timeout(t0 + 1s)) keys.push_back(k);
      EXPECT_EQ(describeAll(keys), describeAll(c.expected)) << c.what << ", split at " << split;
    }
  }
}

// The pause is judged when the next bytes arrive, since dropping leaves nothing for timeout() to
// deliver. At 49 ms the 1 still belongs to the sequence and is swallowed; at 50 ms it is a typed
// digit. Enter comes through both times because it ends the sequence.
TEST(KeyDecoder, APauseEndsTheDroppingOfAnOverLongSequence) {
  const std::string overLong = "\x1b[" + std::string(40, '1');
  KeyDecoder quick;
  EXPECT_TRUE(quick.feed(overLong, t0).empty());
  EXPECT_EQ(describeAll(quick.feed("1\r", t0 + 49ms)), describeAll(std::vector{ch(13)}));
  KeyDecoder paused;
  EXPECT_TRUE(paused.feed(overLong, t0).empty());
  EXPECT_EQ(describeAll(paused.feed("1\r", t0 + 50ms)), describeAll(std::vector{ch('1'), ch(13)}));
}

// Most characters become a double-byte key, but the half-width forms become one byte, their code
// point less 0xFEC0: U+FF71 gives 0xB1 and U+FF9F gives 0xDF. Characters without a Shift-JIS form
// and malformed bytes give no key and no substitute. When a character is cut short, only its own
// bytes are lost: the A after E3 80 is still delivered.
TEST(KeyDecoder, Utf8BecomesShiftJis) {
  // clang-format off
  expectDecodes({
      {"full-width digit one U+FF11", "\xef\xbc\x91", {dbl(0x82, 0x50)}},
      {"ideographic space U+3000", "\xe3\x80\x80", {dbl(0x81, 0x40)}},
      {"hiragana a U+3042", "\xe3\x81\x82", {dbl(0x82, 0xA0)}},
      {"katakana a U+30A2", "\xe3\x82\xa2", {dbl(0x83, 0x41)}},
      {"kanji on U+97F3", "\xe9\x9f\xb3", {dbl(0x89, 0xB9)}},
      {"half-width katakana a U+FF71", "\xef\xbd\xb1", {ch(0xB1)}},
      {"half-width full stop U+FF61", "\xef\xbd\xa1", {ch(0xA1)}},
      {"half-width semi-voiced mark U+FF9F", "\xef\xbe\x9f", {ch(0xDF)}},
      {"emoji without a form", "\xf0\x9f\x98\x80", {}},
      {"hangul without a form", "\xea\xb0\x80", {}},
      {"stray continuation byte", "a\x80" "b", {ch('a'), ch('b')}},
      {"byte 0xFF", "\xff", {}},
      {"overlong slash", "\xc0\xaf", {}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {}},
      {"cut short by ASCII", "\xe3\x80" "A", {ch('A')}},
  });
  // clang-format on
}

// A terminal description whose strings the built-in sequences do not know
// (CSI 91~ and up are no keys there), and one that names a built-in
// sequence for another key.
// clang-format off
const std::vector<KeyString> describedKeys = {
    {"\x1b[91~", TerminalKey::del},    {"\x1b[92~", TerminalKey::insert}, {"\x1b[93~", TerminalKey::home},
    {"\x1b[94~", TerminalKey::end},    {"\x1b[95~", TerminalKey::pageUp}, {"\x1b[96~", TerminalKey::pageDown},
    {"\x1b[97~", TerminalKey::f11},    {"\x1b[98~", TerminalKey::f12},    {"\x1bOw", TerminalKey::f1},
    {"\x1b[9", TerminalKey::f2},       {"\x7f", TerminalKey::del},        {"\x1b", TerminalKey::f3},
};
// clang-format on

TEST(KeyDecoder, KeyStringsOfTheTerminalsDescription) {
  // The strings of the description are tried before the built-in sequences, which still serve
  // whatever it does not name. ESC O w shows the order: built in it would be keypad 7, but here it
  // is F1. Inside a paste the described Delete string is text like any other, with only its Escape
  // removed.
  expectDecodes(
      {
          {"Delete", "\x1b[91~", {sp(SK::del)}},
          {"Insert", "\x1b[92~", {sp(SK::insert)}},
          {"Home", "\x1b[93~", {sp(SK::homeClear)}},
          {"End", "\x1b[94~", {sp(SK::help)}},
          {"Page Up", "\x1b[95~", {sp(SK::rollDown)}},
          {"Page Down", "\x1b[96~", {sp(SK::rollUp)}},
          {"F11 has no printer", "\x1b[97~", {}},
          {"F12 is STOP", "\x1b[98~", {brk(BreakKey::stop)}},
          {"before the built-in meaning (keypad 7)", "\x1bOw", {sp(SK::f1)}},
          {"built-in sequences still work",
           "\x1b[3~\x1b[2~\x1b[24~",
           {sp(SK::del), sp(SK::insert), brk(BreakKey::stop)}},
          {"among characters", "a\x1b[91~b", {ch('a'), sp(SK::del), ch('b')}},
          // Strings that do not begin with Escape and go on are not taken.
          {"127 stays Backspace", "\x7f", {ch(8)}},
          {"inside a paste, text", "\x1b[200~\x1b[91~\x1b[201~", {ch('['), ch('9'), ch('1'), ch('~')}},
      },
      describedKeys);
}

TEST(KeyDecoder, KeyStringSplitAcrossFeedsWaitsForTheLongerString) {
  KeyDecoder decoder(describedKeys);
  // These three bytes are the complete string of F2 and also the beginning of CSI 91~ to 98~, so
  // F2 cannot be reported yet.
  EXPECT_TRUE(decoder.feed("\x1b[9", t0).empty()) << "may still become CSI 91~";
  EXPECT_EQ(describeAll(decoder.feed("1~", t0 + 1ms)), describeAll(std::vector{sp(SK::del)}));
  // Given no more, the shorter string is the key once the time is up.
  EXPECT_TRUE(decoder.feed("\x1b[9", t0 + 2ms).empty());
  // The x settles it one millisecond later, before any time has run out: no described string goes
  // on that way, so F2 comes out and x is a key of its own.
  EXPECT_EQ(describeAll(decoder.feed("x", t0 + 3ms)), describeAll(std::vector{sp(SK::f2), ch('x')}));
}

TEST(KeyDecoder, EucJpAndShiftJisTerminals) {
  // Hides the outer Case, which has no field for the encoding.
  struct Case {
    const char* what;
    TerminalEncoding encoding;
    std::string bytes;
    std::vector<DecodedKey> expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"EUC-JP full-width digit", TerminalEncoding::eucJp, "\xa3\xb1", {dbl(0x82, 0x50)}},
      {"EUC-JP kanji", TerminalEncoding::eucJp, "\xbd\xd0", {dbl(0x8F, 0x6F)}},
      {"EUC-JP half-width katakana", TerminalEncoding::eucJp, "\x8e\xb1", {ch(0xB1)}},
      {"EUC-JP full-width tilde", TerminalEncoding::eucJp, "\xa1\xc1", {dbl(0x81, 0x60)}},
      {"EUC-JP broken pair", TerminalEncoding::eucJp, "\xa3" "a", {ch('a')}},
      {"EUC-JP stray byte", TerminalEncoding::eucJp, "\x80" "a", {ch('a')}},
      {"EUC-JP with Alt", TerminalEncoding::eucJp, "\x1b\xa3\xb1", {dbl(0x82, 0x50)}},
      {"EUC-JP pasted", TerminalEncoding::eucJp, "\x1b[200~\xa3\xb1\x1b[201~", {dbl(0x82, 0x50)}},
      {"Shift-JIS pair as it is", TerminalEncoding::shiftJis, "\x82\x50", {dbl(0x82, 0x50)}},
      {"Shift-JIS katakana", TerminalEncoding::shiftJis, "\xb1", {ch(0xB1)}},
      {"Shift-JIS bad trail", TerminalEncoding::shiftJis, "\x82\x0d", {ch(13)}},
      {"Shift-JIS stray byte", TerminalEncoding::shiftJis, "\xa0\xfd", {}},
      {"ASCII and keys as ever", TerminalEncoding::shiftJis, "a\x03\x1b[A", {ch('a'), brk(BreakKey::ctrlC), sp(SK::up)}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Half-width katakana take 0x8E and a second byte in EUC-JP but are a single byte in
    // Shift-JIS. In both encodings a lead byte with an impossible partner is dropped alone and the
    // partner is read afresh, so 82 0D still gives Enter. The trail byte of 82 50 is also the code
    // of the letter P, so a pair must be recognised before its second byte is looked at as a
    // character.
    KeyDecoder decoder({}, c.encoding);
    EXPECT_EQ(describeAll(decoder.feed(c.bytes, t0)), describeAll(c.expected)) << c.what;
  }
  // A pair split across feeds waits for its second byte.
  KeyDecoder euc({}, TerminalEncoding::eucJp);
  EXPECT_TRUE(euc.feed("\xa3", t0).empty());
  EXPECT_EQ(describeAll(euc.feed("\xb1", t0 + 1ms)), describeAll(std::vector{dbl(0x82, 0x50)}));
}

// Cuts within the parameters and before the final byte must not matter as long as the pieces come
// within the wait. The x behind the final byte shows that nothing more than the sequence is
// consumed.
TEST(KeyDecoder, SequenceCompletedInLaterFeeds) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b[1;", t0).empty());
  EXPECT_TRUE(decoder.feed("2", t0 + 10ms).empty());
  EXPECT_EQ(describeAll(decoder.feed("Px", t0 + 20ms)), describeAll(std::vector{sp(SK::shiftF1), ch('x')}));
}

TEST(KeyDecoder, Utf8CharacterCompletedByNextFeedWithoutTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\xef\xbc", t0).empty());
  // An incomplete character has no time limit, because its lead byte, unlike Escape, is not a key
  // by itself. A reader that sleeps until deadline() may then wait without limit.
  EXPECT_FALSE(decoder.deadline().has_value());
  // Calling timeout() must not throw the two bytes away, or the 0x91 sent later would be a stray
  // byte and the digit would be lost.
  EXPECT_TRUE(decoder.timeout(t0 + 1s).empty());
  EXPECT_EQ(describeAll(decoder.feed("\x91", t0 + 2s)), describeAll(std::vector{dbl(0x82, 0x50)}));
}

TEST(KeyDecoder, LoneEscapeWaitsExactlyFiftyMilliseconds) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b", t0).empty());
  ASSERT_TRUE(decoder.deadline().has_value());
  EXPECT_EQ(*decoder.deadline(), t0 + 50ms);
  // The limit is inclusive: 49 ms gives nothing, 50 ms gives the key.
  EXPECT_TRUE(decoder.timeout(t0 + 49ms).empty());
  EXPECT_EQ(describeAll(decoder.timeout(t0 + 50ms)), describeAll(std::vector{ch(27)}));
  EXPECT_FALSE(decoder.deadline().has_value());
  // Once delivered, the Escape is gone, and a later call must not give it a second time.
  EXPECT_TRUE(decoder.timeout(t0 + 200ms).empty());
}

TEST(KeyDecoder, EscapeTimingCases) {
  struct Step {
    // An offset from t0, not from the step before.
    KeyDecoder::Clock::duration at;
    std::string bytes;  // fed at `at`; empty: timeout(at)
    std::vector<DecodedKey> expected;
  };
  struct TimingCase {
    const char* what;
    std::vector<Step> steps;
  };
  // The wait counts from the last byte. With ESC at 0 ms and a bracket at 40 ms it ends at 90 ms,
  // so the looks at 60 and 89 ms give nothing. Bytes fed at the limit do not rescue the Escape:
  // feed() first gives up what is overdue, then reads the new byte, hence 27 and a at 50 ms. After
  // giving up, the remaining bytes are decoded from the start, which is why the UTF-8 part stays
  // held until 0x91 completes it.
  const std::vector<TimingCase> cases = {
      {"a byte after 49 ms makes Alt+key", {{0ms, "\x1b", {}}, {49ms, "a", {ch('a')}}}},
      {"a byte at 50 ms follows the Escape key", {{0ms, "\x1b", {}}, {50ms, "a", {ch(27), ch('a')}}}},
      {"given-up sequence: Escape, then the rest afresh",
       {{0ms, "\x1b[1;2", {}}, {50ms, "", {ch(27), ch('['), ch('1'), ch(';'), ch('2')}}}},
      {"each new byte restarts the wait",
       {{0ms, "\x1b", {}}, {40ms, "[", {}}, {60ms, "", {}}, {89ms, "", {}}, {90ms, "", {ch(27), ch('[')}}}},
      {"two Escapes given up are two Escape keys", {{0ms, "\x1b\x1b", {}}, {50ms, "", {ch(27), ch(27)}}}},
      {"Escape given up before part of a UTF-8 character",
       {{0ms, "\x1b\xef\xbc", {}}, {50ms, "", {ch(27)}}, {60ms, "\x91", {dbl(0x82, 0x50)}}}},
      {"keys before a pending Escape come out at once", {{0ms, "ab\x1b", {ch('a'), ch('b')}}, {50ms, "", {ch(27)}}}},
  };
  for (const TimingCase& c : cases) {
    KeyDecoder decoder;
    for (const Step& step : c.steps) {
      // An empty string selects timeout(), so this table cannot express a feed of no bytes.
      auto got = step.bytes.empty() ? decoder.timeout(t0 + step.at) : decoder.feed(step.bytes, t0 + step.at);
      EXPECT_EQ(describeAll(got), describeAll(step.expected))
          << c.what << " at " << std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count() << " ms";
    }
  }
}

// Within a paste only Tab, LF and CR survive of the control bytes. Escape is dropped on its own
// and the rest of its sequence stays as text, so CSI A gives a bracket and an A instead of moving
// the cursor. The same 0x03 that is dropped inside is a break key again right after the end
// marker.
TEST(KeyDecoder, BracketedPasteDeliversItsTextAsCharacters) {
  expectDecodes({
      {"text and Enter", "\x1b[200~F#\r\x1b[201~", {ch('F'), ch('#'), ch(13)}},
      {"control bytes other than Tab, LF, CR are not keys",
       "\x1b[200~a\x03"
       "b\x13\tc\nd\x7f\x1b[201~\x03",
       {ch('a'), ch('b'), ch(9), ch('c'), ch(10), ch('d'), brk(BreakKey::ctrlC)}},
      {"escape sequences inside are text", "\x1b[200~\x1b[A\x1b[201~", {ch('['), ch('A')}},
      {"UTF-8 inside", "\x1b[200~\xef\xbc\x91\xef\xbd\xb1\x1b[201~", {dbl(0x82, 0x50), ch(0xB1)}},
  });
}

TEST(KeyDecoder, PasteEndMarkerSplitAcrossFeeds) {
  KeyDecoder decoder;
  // The tail ESC [ 2 0 may be the end marker or pasted text and is held back, while a and b come
  // out at once.
  EXPECT_EQ(describeAll(decoder.feed("\x1b[200~ab\x1b[20", t0)), describeAll(std::vector{ch('a'), ch('b')}));
  // The break key proves that the joined marker ended the paste, since 0x03 inside one gives
  // nothing.
  EXPECT_EQ(describeAll(decoder.feed("1~\x03", t0 + 1ms)), describeAll(std::vector{brk(BreakKey::ctrlC)}));
}

// F12 is the one exception to sequences being text, in its modified forms too, and the paste goes
// on after it: c and d are still characters. F11 differs from it by a single digit, so the
// decision has to wait for the whole sequence.
TEST(KeyDecoder, StopKeyIsTakenEvenInsideAPaste) {
  expectDecodes({
      {"xterm F12", "\x1b[200~ab\x1b[24~cd\x1b[201~", {ch('a'), ch('b'), brk(BreakKey::stop), ch('c'), ch('d')}},
      {"CTRL+F12", "\x1b[200~\x1b[24;5~\x1b[201~", {brk(BreakKey::stop)}},
      {"rxvt SHIFT+F12", "\x1b[200~\x1b[24$\x1b[201~", {brk(BreakKey::stop)}},
      {"F11 stays text", "\x1b[200~\x1b[23~\x1b[201~", {ch('['), ch('2'), ch('3'), ch('~')}},
  });
}

TEST(KeyDecoder, APasteWithoutItsEndIsOverAfterTheTimeout) {
  struct PasteCase {
    const char* what;
    // Both ways must end the paste, because a reader may call feed() late without ever having
    // called timeout().
    bool lookForTimeout;  // the reader's wait ran out, or the next bytes came late
  };
  for (const PasteCase& c : {PasteCase{"looked at", true}, PasteCase{"next feed", false}}) {
    KeyDecoder decoder;
    EXPECT_EQ(describeAll(decoder.feed("\x1b[200~ab", t0)), describeAll(std::vector{ch('a'), ch('b')})) << c.what;
    ASSERT_TRUE(decoder.deadline().has_value()) << c.what;
    EXPECT_EQ(*decoder.deadline(), t0 + KeyDecoder::pasteTimeout) << c.what;
    // Typed during the paste, CTRL+C is pasted text (dropped), and typing
    // does not make the paste last longer.
    EXPECT_TRUE(decoder.feed("\x03", t0 + 1s).empty()) << c.what;
    // Here the limit stays where it was, unlike the Escape wait, which each new byte restarts.
    EXPECT_EQ(*decoder.deadline(), t0 + KeyDecoder::pasteTimeout) << c.what;
    const auto over = t0 + KeyDecoder::pasteTimeout;
    std::vector<DecodedKey> got;
    if (c.lookForTimeout) {
      // Only the mode ends. The pasted characters were handed over as they came, so there is
      // nothing left to deliver.
      EXPECT_TRUE(decoder.timeout(over).empty()) << c.what;
      EXPECT_FALSE(decoder.pasting()) << c.what;
      EXPECT_FALSE(decoder.deadline().has_value()) << c.what;
    }
    // Both bytes would be dropped inside a paste, so getting CTRL+C and Backspace shows that
    // feed() closed the overdue paste before reading them.
    got = decoder.feed("\x03\x7f", over);
    EXPECT_EQ(describeAll(got), describeAll(std::vector{brk(BreakKey::ctrlC), ch(8)})) << c.what;
  }
}

TEST(KeyDecoder, TenThousandCharacterPaste) {
  std::string text;
  std::vector<DecodedKey> expected;
  for (int i = 0; i < 10000; ++i) {
    char c = static_cast<char>('!' + i % 94);  // every printable ASCII character but the blank
    text.push_back(c);
    expected.push_back(ch(static_cast<std::uint8_t>(c)));
  }
  KeyDecoder decoder;
  std::vector<DecodedKey> got;
  // Delivered the way a terminal writes it: in pieces that cut through the
  // markers.
  std::string all = "\x1b[200~" + text + "\x1b[201~";
  // With two markers of six bytes the input is 10012 bytes long, which makes eleven pieces, the
  // last one of 12 bytes. All are fed at t0, so no time limit can end the paste early.
  for (std::size_t at = 0; at < all.size(); at += 1000) {
    auto part = decoder.feed(std::string_view(all).substr(at, 1000), t0);
    got.insert(got.end(), part.begin(), part.end());
  }
  // Comparing the sizes first stops the test with two plain numbers if keys are lost or doubled.
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(describeAll(got), describeAll(expected));
  // F1 is recognised again only if the end marker was taken; in a paste these bytes would be the
  // letters O and P.
  EXPECT_EQ(describeAll(decoder.feed("\x1bOP", t0)), describeAll(std::vector{sp(SK::f1)}));
}

}  // namespace
}  // namespace vorna
