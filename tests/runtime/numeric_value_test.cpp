/*
 * Pins down how Shift_JIS text is read as a number: which characters count, where a numeral ends,
 * and which input raises an error instead of giving a value. Most tests are tables of UTF-8
 * literals that sjis converts before the call, and raisedError turns the outcome into a code, with
 * 0 for no error. Value tables go through expectValues, while error tables compare the code
 * itself. The later tests look at readNumeral, which also reports how far it read, and at
 * oneByteForm, the folding of two-byte characters to one byte.
 */
#include "runtime/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/one_byte_form.h"
#include "runtime/shift_jis.h"
#include "runtime/single.h"
#include "support/raised_error.h"

namespace vorna {
namespace {

using test::raisedError;

struct ValueCase {
  const char* utf8;
  double value;
};

// Runs a table up to the first row that raises an error: ASSERT_EQ leaves this helper at that
// point, while a merely wrong value lets the remaining rows run.
void expectValues(const ValueCase* first, const ValueCase* last) {
  for (const ValueCase* c = first; c != last; ++c) {
    SCOPED_TRACE(c->utf8);
    // No table expects this start value, so a call that left the variable unassigned could not
    // pass as a result of 0.
    double value = -12345.0;
    ASSERT_EQ(raisedError([&] { value = numericValue(sjis(c->utf8)); }), 0);
    EXPECT_EQ(value, c->value);
  }
}

// Blanks, tabs and line ends are skipped even inside a numeral, so "1 E 2" is 100. An exponent
// letter without digits makes the whole value 0 ("5E"), whereas other stray characters just end
// the numeral and keep what came before ("5-3" is 5).
TEST(NumericValue, DecimalNumerals) {
  // clang-format off
  const ValueCase cases[] = {
      {"", 0},        {"  12", 12},   {"1 2", 12},     {"10問", 10},  {"1,5", 1},
      {"-3", -3},     {"+7", 7},      {".5", 0.5},     {"5.", 5},     {"1E3", 1000},
      {"2D1", 20},    {"1e-2", 0.01}, {"1.5E+1", 15},  {"2d-1", 0.2}, {"5E", 0},
      {"5E+", 0},     {"5E-x", 0},    {"abc", 0},      {"5-3", 5},    {"1.2.3", 1.2},
      {"1E39", 1e39}, {"0.000", 0},   {"007", 7},      {"1E-50", 1e-50},
      {"\t\n 12", 12}, {"1\r2", 12},  {"1\t2\n3", 123}, {"- 4", -4},  {"1 E 2", 100},
      {"+", 0},       {".", 0},       {"E5", 0},       {"x12", 0},
  };
  // clang-format on
  expectValues(std::begin(cases), std::end(cases));
}

TEST(NumericValue, FullWidthCharactersReadAsTheirOneByteForms) {
  // clang-format off
  const ValueCase cases[] = {
      {"１０", 10},         {"　１２", 12},      {"１　２", 12},    {"－３", -3},
      {"＋７", 7},          {"．５", 0.5},       {"１Ｅ３", 1000},  {"１ｅ３", 1000},
      {"２Ｄ１", 20},       {"＆Ｈ１Ｆ", 31},    {"＆ｈｆｆ", 255}, {"５％", 5},
      {"１２問", 12},       {"１，５", 1},  // the full-width comma is not folded: it just ends the numeral
      {"１”", 1},
  };
  // clang-format on
  expectValues(std::begin(cases), std::end(cases));
}

// Four hex digits are a signed 16-bit pattern: &HFFFF is 65535 - 65536 = -1. Without a letter the
// digits are octal, so "&18" stops at the 8 and gives 1. &J takes two hex bytes from 21 to 7E, &K
// two decimal pairs from 01 to 94, and both number a 94 by 94 grid from 256: &J3021 has row 0x30 -
// 0x21 = 15 and cell 0, hence 256 + 15 * 94 = 1666, the same as &K1601.
TEST(NumericValue, AmpersandNumerals) {
  // clang-format off
  const ValueCase cases[] = {
      {"&H10", 16},       {"&hff", 255},     {"&HFFFF", -1},    {"&H8000", -32768},
      {"&H7FFF", 32767},  {"&17", 15},       {"&", 0},          {"&H", 0},
      {"&O17", 15},       {"&o777", 511},    {"&18", 1},        {"&H1G", 1},
      {"&H 1", 0},        {"  &H10", 16},    {"&X1", 0},        {"&H0000000F", 15},
      {"&J2121", 256},    {"&J7E7E", 256 + 93 * 94 + 93},       {"&j3021", 256 + 15 * 94},
      {"&K0101", 256},    {"&K9494", 256 + 93 * 94 + 93},       {"&k1601", 256 + 15 * 94},
      {"&J21219", 256},   {"&H10%", 16},     {"&HFFFF&", -1},
  };
  // clang-format on
  expectValues(std::begin(cases), std::end(cases));
}

// A mark may follow blanks ("1 2 %") and ends the numeral, so the x in "5%x" is ignored. A mark
// with no digits before it still gives 0 without an error.
TEST(NumericValue, TypeMarks) {
  // clang-format off
  const ValueCase cases[] = {
      {"5%", 5},          {"-32768%", -32768}, {"32767%", 32767}, {"5!", 5},
      {"5.5!", 5.5},      {"1E3#", 1000},      {"70000&", 70000}, {"1 2 %", 12},
      {"%", 0},           {"+%", 0},           {"5%x", 5},
  };
  // clang-format on
  expectValues(std::begin(cases), std::end(cases));
}

// Code 6 is for values out of range, 13 for a numeral its type mark does not allow, and 2 for
// malformed &J and &K numerals. The % mark refuses a point or an exponent even when the value is
// whole, as in "5.%" and "1E3%". Unlike decimal digits, the four digits after &J may not be split
// by a blank.
TEST(NumericValue, Errors) {
  struct Case {
    const char* utf8;
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {"1E400", 6},    {"-1E400", 6},   {"1E99999999999", 6}, {"&H10000", 6},
      {"5.5%", 13},    {"40000%", 13},  {"-32769%", 13},      {"5.%", 13},
      {"1E3%", 13},    {"5E%", 13},     {"1.0&", 13},         {"3000000000&", 13},
      {"&J", 2},       {"&K0000", 2},   {"&J2", 2},           {"&J212", 2},
      {"&J2G21", 2},   {"&J7F21", 2},   {"&J2120", 2},        {"&J2 21", 2},
      {"&K", 2},       {"&K9501", 2},   {"&K0195", 2},        {"&K01A1", 2},
      {"５．５％", 13}, {"＆Ｊ", 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(raisedError([&] { (void)numericValue(sjis(c.utf8)); }), c.error) << c.utf8;
  }
}

// 1E-310 could be held as a subnormal double, yet it must read as 0. The table cannot tell -0 from
// 0 because they compare equal, which is why the sign bit is tested separately.
TEST(NumericValue, BelowTheDoubleRangeIsZero) {
  const ValueCase cases[] = {{"1E-400", 0}, {"1E-310", 0}, {"-1E-99999999", 0}, {"-0", 0}, {"-1E-400", 0}};
  expectValues(std::begin(cases), std::end(cases));
  // Zero has no sign, so it prints as " 0".
  EXPECT_FALSE(std::signbit(numericValue("-1E-400")));
  EXPECT_FALSE(std::signbit(numericValue("-0.0")));
}

// Reading checks against the range of a double, and the narrower range of a single matters only on
// conversion. 1E39 therefore reads without error and fails in Single::from, while 1E-50 quietly
// becomes 0 there.
TEST(NumericValue, AValidDoubleTooLargeForASingleFailsWhenStored) {
  const double value = numericValue("1E39");
  EXPECT_EQ(value, 1e39);
  EXPECT_EQ(raisedError([&] { (void)Single::from(value); }), 6);
  EXPECT_EQ(Single::from(numericValue("1E-50")).value(), 0.0f);
}

TEST(NumericValue, LooksAtMost255CharactersFromTheNumeralsStart) {
  const std::string ones(255, '1');
  // All 255 digits count; a 256th is not examined.
  EXPECT_EQ(numericValue(ones), std::strtod(ones.c_str(), nullptr));
  EXPECT_EQ(numericValue(ones + "9"), std::strtod(ones.c_str(), nullptr));
  // Blanks inside the numeral take up room in those 255 characters.
  EXPECT_EQ(numericValue("1" + std::string(253, ' ') + "2"), 12);
  // The 1, 254 blanks and the 2 make 256 characters, so the 2 falls outside. With one blank fewer
  // it is character 255 and still counts.
  EXPECT_EQ(numericValue("1" + std::string(254, ' ') + "2"), 1);
  // Blanks before the numeral do not.
  EXPECT_EQ(numericValue(std::string(300, ' ') + "12"), 12);
  // A two-byte character is one character.
  std::string wide;
  for (int i = 0; i < 254; ++i) wide += sjis("０");
  EXPECT_EQ(numericValue(wide + sjis("７")), 7);
  // The full-width blank is character 255 here and pushes the 7 to 256, leaving just the zeros. A
  // limit counted in bytes would already have failed the line before, where the 7 starts at byte
  // 509.
  EXPECT_EQ(numericValue(wide + sjis("　７")), 0);
}

// What a key poll hands over: one byte, a two-byte character, or a special
// key as 0 and a code.
TEST(NumericValue, KeyPollTexts) {
  for (int digit = 1; digit <= 9; ++digit) {
    EXPECT_EQ(numericValue(std::string(1, static_cast<char>('0' + digit))), digit);
    const char32_t fullWidth = U'０' + static_cast<char32_t>(digit);
    EXPECT_EQ(numericValue(sjisFromCodePoint(fullWidth)), digit);
  }
  for (const std::string text : {"0", "A", "+", "-", ".", "&", "%", " ", "", "\r", "\x1b"}) {
    EXPECT_EQ(numericValue(text), 0) << text;
  }
  // The explicit length keeps the leading NUL. Built from the literal alone, the string would end
  // there and be empty.
  EXPECT_EQ(numericValue(std::string("\0;", 2)), 0);   // F1
  EXPECT_EQ(numericValue(std::string("\0H", 2)), 0);   // cursor up
  EXPECT_EQ(numericValue(std::string("\x81", 1)), 0);  // a lead byte alone
}

// Blanks before a numeral are consumed, blanks after it are not: "  12abc" gives 4 and "12  "
// gives 2. hasNumeral separates a value of 0 that was read from nothing found: a lone "&" counts
// as a numeral, a lone "+" does not and consumes nothing.
TEST(ReadNumeral, ConsumedAndHasNumeral) {
  struct Case {
    const char* utf8;
    // Counted in bytes of the Shift_JIS text, not of the UTF-8 literal: "１２" is 4 here although
    // the literal holds 6.
    std::size_t consumed;
    bool hasNumeral;
  };
  // clang-format off
  const Case cases[] = {
      {"12  ", 2, true},       {"1 2", 3, true},        {"  12abc", 4, true},
      {"12abc", 2, true},      {"5%", 2, true},         {"5E+", 3, true},
      {"5 E", 3, true},        {"-1.5E-3#x", 8, true},  {"1,2", 1, true},
      {"1 ,2", 1, true},       {"1 2 %", 5, true},      {"１２", 4, true},
      {"　１", 4, true},       {"１２問", 4, true},     {"&", 1, true},
      {"&H", 2, true},         {"&H1F ", 4, true},      {"&H1F% ", 5, true},
      {"&J2121x", 6, true},    {"&X", 1, true},         {"", 0, false},
      {"   ", 0, false},       {"abc", 0, false},       {"+", 0, false},
      {".", 0, false},         {"- .", 0, false},       {"E5", 0, false},
      {"　", 0, false},        {",5", 0, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string text = sjis(c.utf8);
    const NumeralReading r = readNumeral(text);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(r.hasNumeral, c.hasNumeral);
    EXPECT_EQ(r.value, numericValue(text));
  }
}

// Katakana fold to the single bytes 0xA1 to 0xDF. A voiced kana such as ガ has no form, since it
// would take two of those bytes, and the full-width comma has none either, which is why it ends a
// numeral.
TEST(OneByteForm, FoldsFullWidthAsciiAndKatakana) {
  struct Case {
    char32_t codePoint;
    unsigned form;  // 0: none
  };
  // clang-format off
  const Case cases[] = {
      {U'　', ' '},  {U'０', '0'},  {U'９', '9'},  {U'Ａ', 'A'},  {U'ｚ', 'z'},
      {U'＋', '+'},  {U'－', '-'},  {U'．', '.'},  {U'＆', '&'},  {U'％', '%'},
      {U'＃', '#'},  {U'！', '!'},  {U'＄', '$'},  {U'（', '('},  {U'＼', '\\'},
      {U'。', 0xA1}, {U'「', 0xA2}, {U'」', 0xA3}, {U'、', 0xA4}, {U'・', 0xA5},
      {U'ヲ', 0xA6}, {U'ァ', 0xA7}, {U'ッ', 0xAF}, {U'ー', 0xB0}, {U'ア', 0xB1},
      {U'ソ', 0xBF}, {U'ノ', 0xC9}, {U'ン', 0xDD}, {U'゛', 0xDE}, {U'゜', 0xDF},
      {U'，', 0},    {U'”', 0},    {U'ガ', 0},    {U'あ', 0},    {U'問', 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string bytes = sjisFromCodePoint(c.codePoint);
    // The next check reads bytes[1], so a character that is not a pair has to stop the test here.
    ASSERT_EQ(bytes.size(), 2u) << static_cast<unsigned>(c.codePoint);
    EXPECT_EQ(oneByteForm(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1])), c.form)
        << std::hex << static_cast<unsigned>(c.codePoint);
  }
}

}  // namespace
}  // namespace vorna
