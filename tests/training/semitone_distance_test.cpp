/*
 * Checks the signed semitone distance from the right note to the typed one, on named pairs and
 * then on every pair of pitch classes.
 */
#include "training/semitone_distance.h"

#include <gtest/gtest.h>

#include "training/note_names.h"

namespace vorna::test {
namespace {

TEST(SemitoneDistance, TypedMinusRightTheShorterWay) {
  struct Case {
    const char* typed;
    const char* right;
    int semitones;
  };
  // A tritone is equally far both ways and counts as +6, so F# for C and C for F# share a sign.
  const Case cases[] = {
      {"C", "A", +3},  {"A", "C", -3},   {"C", "C", 0},    {"D", "C", +2},  {"G", "C", -5}, {"B", "C", -1},
      {"C", "B", +1},  {"F#", "C", +6},  {"C", "F#", +6},  {"G", "C#", +6}, {"F", "A", -4}, {"D#", "E", -1},
      {"E", "D#", +1}, {"C#", "G#", +5}, {"G#", "C#", -5}, {"A#", "E", +6}, {"F", "C", +5}, {"C", "F", -5},
  };
  for (const Case& c : cases) {
    const int typed = *parsePitchClass(c.typed);
    const int right = *parsePitchClass(c.right);
    EXPECT_EQ(semitoneDistance(typed, right), c.semitones) << c.typed << " for " << c.right;
  }
}

TEST(SemitoneDistance, StaysWithinMinusFiveToSix) {
  for (int typed = 0; typed < pitchClassCount; ++typed) {
    for (int right = 0; right < pitchClassCount; ++right) {
      const int d = semitoneDistance(typed, right);
      EXPECT_GE(d, -5);
      EXPECT_LE(d, 6);
      // A C++ remainder keeps the sign, hence the added octave: right 0 with d -1 gives -1, then
      // 11.
      EXPECT_EQ(((right + d) % pitchClassCount + pitchClassCount) % pitchClassCount, typed);
    }
  }
}

}  // namespace
}  // namespace vorna::test
