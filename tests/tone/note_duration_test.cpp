/*
 * Checks the steps that turn a note into clock ticks against tables of fixed results. Tempo,
 * length and dots give units, the articulation splits the units into a sounding part and a gap,
 * and units become ticks. Each step gets literal input, so a fault in one does not upset the tests
 * of the others.
 */
#include "tone/note_duration.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorna {
namespace {

struct DurationCase {
  unsigned tempo, length, dots;
  std::uint32_t units;
};

// The base value is 96000 / (tempo * length), rounded down before the dots add to it: 255 and 64
// give 5.88, so 5.
TEST(NoteDuration, UnitsFromTempoLengthAndDots) {
  // clang-format off
  const std::vector<DurationCase> cases = {
      {120, 4, 0, 200},  {120, 1, 0, 800},  {120, 64, 0, 12}, {255, 64, 0, 5},  {32, 1, 0, 3000},
      {120, 4, 1, 300},  {120, 4, 2, 350},  {120, 8, 0, 100}, {150, 3, 0, 213},  // 96000 / 450 = 213.3
      // 200 + 100 + 50 + 25 + 12 + 6 + 3 + 1, then the addition is 0.
      {120, 4, 8, 397},  {120, 4, 20, 397}, {255, 64, 3, 8},  // 5 + 2 + 1 + 0
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(durationUnits(c.tempo, c.length, c.dots), c.units)
        << "tempo " << c.tempo << " length " << c.length << " dots " << c.dots;
  }
}

struct SplitCase {
  std::uint32_t units;
  std::uint8_t articulation;
  NoteParts parts;
};

TEST(NoteDuration, ArticulationSplitsSoundingPartAndGap) {
  // clang-format off
  const std::vector<SplitCase> cases = {
      {200, articulation::normal, {175, 25}}, {12, articulation::normal, {10, 1}},
      {5, articulation::normal, {4, 0}},      {300, articulation::normal, {262, 37}},
      {200, articulation::staccato, {150, 50}}, {5, articulation::staccato, {3, 1}},
      {200, articulation::legato, {200, 0}},  {1, articulation::normal, {1, 0}},  // never below 1 unit
  };
  // clang-format on
  for (const auto& c : cases) {
    const NoteParts parts = splitNote(c.units, c.articulation);
    EXPECT_EQ(parts.soundingUnits, c.parts.soundingUnits) << c.units << " units, code " << int(c.articulation);
    EXPECT_EQ(parts.gapUnits, c.parts.gapUnits) << c.units << " units, code " << int(c.articulation);
  }
}

TEST(NoteDuration, UnitsBecomeOneAndAHalfTicksRoundedDown) {
  // Odd counts lose half a tick: 175 units are 262.5 ticks, so 262.
  const std::vector<std::pair<std::uint32_t, std::uint16_t>> cases = {{1, 1},     {2, 3},     {10, 15},    {25, 37},
                                                                      {175, 262}, {200, 300}, {5999, 8998}};
  for (const auto& [units, ticks] : cases) {
    EXPECT_EQ(unitsToTicks(units), ticks) << units << " units";
  }
}

}  // namespace
}  // namespace vorna
