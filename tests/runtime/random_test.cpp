#include "runtime/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace vorna {
namespace {

Single one() { return Single(1); }

TEST(RandomGenerator, StartsAtTheLoadValue) { EXPECT_EQ(RandomGenerator{}.randomSeed, 0x050000u); }

TEST(RandomGenerator, FirstDrawsAfterReseedingWithZeroSeconds) {
  RandomGenerator g;
  g.reseedRandom(Double(0.0));
  ASSERT_EQ(g.randomSeed, 0u);
  struct Draw {
    std::uint32_t state;
    double value;
  };
  const Draw draws[] = {
      {0xC39EC3, 0.764141261577606201171875},
      {0x5B8E7A, 0.35764276981353759765625},
      {0x1B5B55, 0.106862366199493408203125},
  };
  for (const Draw& d : draws) {
    const Single r = g.nextRandom(one());
    EXPECT_EQ(g.randomSeed, d.state);
    EXPECT_EQ(r.widened(), d.value);
  }
}

TEST(RandomGenerator, ZeroArgumentRepeatsTheLastValue) {
  RandomGenerator g;
  g.randomSeed = 0;
  const Single first = g.nextRandom(one());
  EXPECT_EQ(g.nextRandom(Single(0)).widened(), first.widened());
  EXPECT_EQ(g.randomSeed, 0xC39EC3u);
  // Any pattern whose upper 16 bits are zero takes no step either.
  const Single tiny = Single::exactly(std::bit_cast<float>(std::uint32_t{0x0000FFFF}));
  EXPECT_EQ(g.nextRandom(tiny).widened(), first.widened());
  EXPECT_EQ(g.randomSeed, 0xC39EC3u);
  // The smallest pattern with a bit in the upper half steps.
  const Single small = Single::exactly(std::bit_cast<float>(std::uint32_t{0x00010000}));
  g.nextRandom(small);
  EXPECT_EQ(g.randomSeed, 0x5B8E7Au);
}

TEST(RandomGenerator, NegativeArgumentReseedsFromItsBytes) {
  // -1 is 0xBF800000: b3 = 0xBF, b2 = 0x80, b1 = b0 = 0, so the state is
  // set to 0x80 x 65536 + 0xBF = 0x8000BF, then stepped:
  // (0x8000BF x 0xFD43FD + 0xC39EC3) mod 2^24 = 0x395886.
  for (std::uint32_t before : {0u, 0x123456u, 0xFFFFFFu}) {
    RandomGenerator g;
    g.randomSeed = before;
    const Single r = g.nextRandom(Single(-1));
    EXPECT_EQ(g.randomSeed, 0x395886u);
    EXPECT_EQ(r.widened(), 0x395886 * 0x1p-24);
  }
  // -0 has the sign bit: state b3 = 0x80, then one step from 0x80:
  // (0x80 x 0xFD43FD + 0xC39EC3) mod 2^24 = 0x659D43.
  RandomGenerator g;
  g.nextRandom(Single::exactly(-0.0f));
  EXPECT_EQ(g.randomSeed, 0x659D43u);
}

TEST(RandomGenerator, ReseedWritesTheXorOfTheUpperWordsAboveTheLowByte) {
  struct Case {
    double seconds;
    std::uint32_t word;
  };
  const Case cases[] = {{0, 0x0000}, {1, 0x3FF0}, {30, 0x403E}, {59, 0xC04D}};
  for (const Case& c : cases) {
    RandomGenerator g;
    g.randomSeed = 0xABCDEF;
    g.reseedRandom(Double(c.seconds));
    EXPECT_EQ(g.randomSeed, (c.word << 8) | 0xEFu) << c.seconds;
  }
}

TEST(RandomGenerator, ValueIsTheStateOverTwoToTheTwentyFour) {
  struct Case {
    std::uint32_t state;
    double value;
  };
  const Case cases[] = {{0, 0.0}, {1, 0x1p-24}, {0x800000, 0.5}, {0xFFFFFF, 1.0 - 0x1p-24}};
  for (const Case& c : cases) {
    RandomGenerator g;
    g.randomSeed = c.state;
    EXPECT_EQ(g.nextRandom(Single(0)).widened(), c.value) << c.state;
  }
}

TEST(DrawArithmetic, ProductRoundsToSingleBeforeTheFloor) {
  const Single r = Single::exactly(static_cast<float>(9786709) * 0x1p-24f);
  EXPECT_EQ(r.widened(), 0.583333313465118408203125);
  // Exactly 6.99999976158..., which rounds to the single 7.
  EXPECT_EQ(floorOf(r * Single(12)).value(), 7.0f);
}

TEST(DrawArithmetic, LargestDrawStaysWithinOneToN) {
  const Single largest = Single::exactly(16777215.0f * 0x1p-24f);
  for (int n = 2; n <= 12; ++n) {
    EXPECT_EQ(floorOf(largest * Single(n)).value(), static_cast<float>(n - 1)) << n;
  }
  // The opening blip and the interference octave add the 1 before the
  // floor, with N = 12 and N = 5. (For N a power of two that sum would tie
  // and round up to N + 1; the quiz never uses those.)
  for (int n : {5, 12}) {
    EXPECT_EQ(floorOf(largest * Single(n) + Single(1)).value(), static_cast<float>(n)) << n;
  }
}

}  // namespace
}  // namespace vorna
