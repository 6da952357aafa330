/*
 * Checks that typed note names are read as pitch classes 0 to 11, that text naming no single note
 * gives no value, and that the program's own names read back to the same class. The typed cases
 * are kept as UTF-8 and pass through sjis() before parsing, so one parameterized test serves four
 * tables of input.
 */
#include "training/note_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/shift_jis.h"

namespace vorna::test {
namespace {

struct NameCase {
  const char* typedUtf8;
  // Empty means the text must be refused, which is distinct from 0, the class of C.
  std::optional<int> pitchClass;
};

class PitchClassOf : public ::testing::TestWithParam<NameCase> {};

TEST_P(PitchClassOf, TypedAnswer) {
  const NameCase& c = GetParam();
  EXPECT_EQ(parsePitchClass(sjis(c.typedUtf8)), c.pitchClass) << c.typedUtf8;
}

// A lone "b" is the note B, 11, not a flat sign; case, surrounding blanks and full-width letters
// make no difference.
INSTANTIATE_TEST_SUITE_P(Letters, PitchClassOf,
                         ::testing::Values(NameCase{"C", 0}, NameCase{"c", 0}, NameCase{"D", 2}, NameCase{"e", 4},
                                           NameCase{"F", 5}, NameCase{"g", 7}, NameCase{"A", 9}, NameCase{"B", 11},
                                           NameCase{"b", 11}, NameCase{" c ", 0}, NameCase{"Ｃ", 0},
                                           NameCase{"ａ", 9}));

// Signs shift by one and wrap within the octave: Cb goes from 0 to 11, B# from 11 to 0. In "bb"
// the first letter is the note and the second the flat, so 11 becomes 10.
INSTANTIATE_TEST_SUITE_P(Signs, PitchClassOf,
                         ::testing::Values(NameCase{"C#", 1}, NameCase{"c#", 1}, NameCase{"F♯", 6}, NameCase{"f #", 6},
                                           NameCase{"Ｇ＃", 8}, NameCase{"Db", 1}, NameCase{"D♭", 1},
                                           NameCase{"bb", 10}, NameCase{"Ｅｂ", 3}, NameCase{"Cb", 11},
                                           NameCase{"E#", 5}, NameCase{"B#", 0}));

// A syllable may take two characters, as ファ does, and takes the same signs as a letter. Full-width
// blanks around it are dropped.
INSTANTIATE_TEST_SUITE_P(FixedDo, PitchClassOf,
                         ::testing::Values(NameCase{"ド", 0}, NameCase{"レ", 2}, NameCase{"ミ", 4}, NameCase{"ファ", 5},
                                           NameCase{"ソ", 7}, NameCase{"ラ", 9}, NameCase{"シ", 11}, NameCase{"ド#", 1},
                                           NameCase{"レ♭", 1}, NameCase{"レb", 1}, NameCase{"ファ♯", 6},
                                           NameCase{"シ♭", 10}, NameCase{"ド＃", 1}, NameCase{"　ラ　", 9},
                                           NameCase{"そ", 7}));

// One note with at most one sign is the limit: a second sign, a second note, an octave digit or
// half of ファ refuses the whole text instead of reading its valid start.
INSTANTIATE_TEST_SUITE_P(Junk, PitchClassOf,
                         ::testing::Values(NameCase{"", std::nullopt}, NameCase{"H", std::nullopt},
                                           NameCase{"K", std::nullopt}, NameCase{"C##", std::nullopt},
                                           NameCase{"C#b", std::nullopt}, NameCase{"fis", std::nullopt},
                                           NameCase{"CD", std::nullopt}, NameCase{"#", std::nullopt},
                                           NameCase{"3", std::nullopt}, NameCase{"ファファ", std::nullopt},
                                           NameCase{"フ", std::nullopt}, NameCase{"ドレ", std::nullopt},
                                           NameCase{"音", std::nullopt}, NameCase{"C5", std::nullopt}));

TEST(PitchClassName, EveryClassReadsBackToItself) {
  for (int pc = 0; pc < pitchClassCount; ++pc)
    EXPECT_EQ(parsePitchClass(std::string(pitchClassName(pc))), pc) << pitchClassName(pc);
  EXPECT_EQ(pitchClassName(6), "F#");
}

// The order matters, not just the set: a test with three notes takes the first three entries, C, A
// and F.
TEST(TeachingOrder, IsTheQuizOrder) {
  const std::array<int, pitchClassCount> expected{0, 9, 5, 11, 4, 7, 2, 6, 1, 8, 10, 3};
  EXPECT_EQ(teachingOrder(), expected);
}

}  // namespace
}  // namespace vorna::test
