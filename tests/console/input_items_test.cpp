// Reading the items of a typed line: text items, number items and the
// separators between and after them.

#include "console/input_items.h"

#include <gtest/gtest.h>

#include "support/raised_error.h"

#include <optional>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

// The number of kinds is also the number of items the line must hold, so "F#,G" read against this
// single kind is refused.
const ItemKind oneText[] = {ItemKind::text};
const ItemKind oneNumber[] = {ItemKind::number};

struct TextCase {
  // Becomes part of the test's name through the generator below, so it must be unique within the
  // suite and use only letters, digits and underscores.
  const char* name;
  std::string line;                     // UTF-8 as typed
  std::optional<std::string> expected;  // UTF-8; nullopt: asked again
};

class TextItems : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextItems, AreReadFromTheLine) {
  const TextCase& c = GetParam();
  // readItems works on Shift-JIS bytes, so the UTF-8 line is converted first; a full-width blank
  // reaches it as 0x81 0x40.
  const auto values = readItems(sjis(c.line), oneText);
  // A refused line is an absent result, which differs from an accepted empty line: that one gives
  // a single empty text.
  if (!c.expected) {
    EXPECT_FALSE(values.has_value());
    return;
  }
  ASSERT_TRUE(values.has_value());
  // Guards the index below, and shows that a quoted comma does not split the item.
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ(std::get<std::string>((*values)[0]), sjis(*c.expected));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, TextItems,
    ::testing::Values(
        TextCase{"empty", "", ""},
        TextCase{"plain", "F#", "F#"},
        TextCase{"caseKept", "f#", "f#"},
        TextCase{"halfWidthBlanksAround", "  F#  ", "F#"},
        TextCase{"fullWidthBlanksAround", "\u3000F#\u3000\u3000", "F#"},
        TextCase{"blanksInsideKept", " F #  ", "F #"},
        TextCase{"commaRefused", "F#,G", std::nullopt},
        TextCase{"trailingCommaRefused", "F#,", std::nullopt},
        TextCase{"quotedComma", "\"F#,G\"", "F#,G"},
        TextCase{"loneQuote", "\"", ""},
        TextCase{"unclosedQuote", "\"F# ", "F# "},
        TextCase{"quotedKeepsBlanks", " \" F# \"  ", " F# "},
        TextCase{"quotedThenBlankAndX", "\"F#\" x", std::nullopt},
        TextCase{"quotedThenComma", "\"F#\",", std::nullopt},
        TextCase{"quoteNotFirstIsOrdinary", "F\"#", "F\"#"},
        TextCase{"fullWidthCommaIsOrdinary", "F#\uFF0CG", "F#\uFF0CG"},
        TextCase{"rightDoubleQuotationMarkIsOrdinary", "\u201DF#\u201D", "\u201DF#\u201D"},
        TextCase{"fullWidthCharactersKept", "\uFF26\uFF03", "\uFF26\uFF03"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(TextItem, BlanksAreFoundOnlyAtCharacterBoundaries) {
  // A two-byte character whose trail byte is 0x81, then "@" (0x40): the
  // bytes 0x81 0x40 in the middle are not a full-width blank.
  const std::string line = "\x93\x81@";
  // The line is already Shift-JIS and skips sjis. Stripping blanks by looking only at the last two
  // bytes would cut it down to the lone lead byte 0x93.
  const auto values = readItems(line, oneText);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(std::get<std::string>((*values)[0]), line);
}

struct NumberCase {
  const char* name;
  std::string line;               // UTF-8 as typed
  // The value is compared exactly, so it has to be written as the float nearest to the typed
  // numeral.
  std::optional<float> expected;  // nullopt: asked again
};

class NumberItems : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberItems, AreReadFromTheLine) {
  const NumberCase& c = GetParam();
  // Blanks count for nothing in a number, even between digits: "1 2" is 12, and a line of blanks
  // reads like an empty one, as 0. Anything else left after the numeral refuses the line.
  const auto values = readItems(sjis(c.line), oneNumber);
  if (!c.expected) {
    EXPECT_FALSE(values.has_value());
    return;
  }
  ASSERT_TRUE(values.has_value());
  // Exact equality is meant: "0.1" must give the same single as 0.1f, and "1E-50", far below the
  // smallest single, must give 0.
  EXPECT_EQ(std::get<Single>((*values)[0]).value(), *c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, NumberItems,
    ::testing::Values(
        NumberCase{"empty", "", 0.0f},
        NumberCase{"onlyBlanks", "   ", 0.0f},
        NumberCase{"twelve", "12", 12.0f},
        NumberCase{"fullWidthTwelve", "\uFF11\uFF12", 12.0f},
        NumberCase{"blankInside", "1 2", 12.0f},
        NumberCase{"blanksAround", "  12  ", 12.0f},
        NumberCase{"negativeFraction", "-2.5", -2.5f},
        NumberCase{"roundedToSingle", "0.1", 0.1f},
        NumberCase{"tooSmallIsZero", "1E-50", 0.0f},
        NumberCase{"noNumeral", "abc", std::nullopt},
        NumberCase{"bytesAfterTheNumeral", "12abc", std::nullopt},
        NumberCase{"twoItems", "1,2", std::nullopt},
        NumberCase{"trailingComma", "5,", std::nullopt},
        NumberCase{"quotedNumber", "\"5\"", std::nullopt}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(NumberItem, BeyondTheSingleRangeRaisesOverflow) {
  // The largest single is about 3.4E38. A numeral above it raises a run-time error instead of
  // returning nullopt, so the caller sees this differently from a line that is asked again.
  EXPECT_EQ(vorna::test::raisedError([] { readItems("1E39", oneNumber); }), errorNumber::overflow);
}

struct SeveralCase {
  const char* name;
  std::string line;
  // When this is false the text and number that follow are not looked at.
  bool accepted;
  std::string text;
  float number;
};

class SeveralTargets : public ::testing::TestWithParam<SeveralCase> {};

TEST_P(SeveralTargets, NeedOneItemEach) {
  // The order matters: value 0 is read as a string and value 1 as a Single, and std::get throws if
  // a value holds the other type.
  const ItemKind kinds[] = {ItemKind::text, ItemKind::number};
  const SeveralCase& c = GetParam();
  const auto values = readItems(c.line, kinds);
  // Must be an ASSERT, because the lines below dereference the result when the case expects one.
  ASSERT_EQ(values.has_value(), c.accepted);
  if (!c.accepted) return;
  EXPECT_EQ(std::get<std::string>((*values)[0]), c.text);
  EXPECT_EQ(std::get<Single>((*values)[1]).value(), c.number);
}

// A lone comma separates two empty items, giving "" and 0. In the quoted case the first comma lies
// inside the quotes, so only the second one separates, and blanks may stand between the closing
// quote and that comma.
INSTANTIATE_TEST_SUITE_P(Lines, SeveralTargets,
                         ::testing::Values(SeveralCase{"both", "F#,5", true, "F#", 5.0f},
                                           SeveralCase{"blanksAroundTheComma", " F# , 5 ", true, "F#", 5.0f},
                                           SeveralCase{"quotedFirst", "\"a,b\" , 7", true, "a,b", 7.0f},
                                           SeveralCase{"bothEmpty", ",", true, "", 0.0f},
                                           SeveralCase{"tooFew", "F#", false, "", 0.0f},
                                           SeveralCase{"tooMany", "F#,5,6", false, "", 0.0f},
                                           SeveralCase{"quotedThenNoComma", "\"F#\" 5", false, "", 0.0f}),
                         [](const ::testing::TestParamInfo<SeveralCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorna
