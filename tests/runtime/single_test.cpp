#include "runtime/single.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/raised_error.h"

namespace vorna {
namespace {

using test::raisedError;

Single s(float f) { return Single::exactly(f); }

TEST(SingleArithmetic, RoundsEachOperationToNearestSingleTiesToEven) {
  // 2^24 + 1 lies halfway between two singles: the even one (2^24) wins.
  EXPECT_EQ((Single(16777216) + Single(1)).value(), 16777216.0f);
  // 2^24 + 3 is halfway between 2^24 + 2 and 2^24 + 4: 2^24 + 4 is even.
  EXPECT_EQ((Single(16777218) + Single(1)).value(), 16777220.0f);
  // One third in single precision, not the double quotient.
  EXPECT_EQ((Single(1) / Single(3)).value(), 0x1.555556p-2f);
}

TEST(SingleArithmetic, ADoubleOperandWidensTheSingleAndGivesADouble) {
  // 0.3 as a single is 10066330 x 2^-25; times 3 is exact in double.
  const Double product = s(0.3f) * Double(3.0);
  EXPECT_EQ(product.value(), 30198990.0 * 0x1p-25);
  EXPECT_NE(product.value(), 0.9);
  // Comparisons widen too: the single 0.3 is not the double 0.3.
  EXPECT_FALSE(s(0.3f) == Double(0.3));
  EXPECT_TRUE(s(0.5f) == Double(0.5));
  EXPECT_TRUE(s(0.3f) > Double(0.3));
}

TEST(SingleArithmetic, TooLargeRaisesOverflowAndTooSmallBecomesZero) {
  EXPECT_EQ(raisedError([] { (void)(s(FLT_MAX) * Single(2)); }), 6);
  EXPECT_EQ(raisedError([] { (void)(s(FLT_MAX) + s(FLT_MAX)); }), 6);
  EXPECT_EQ(raisedError([] { (void)(Double(DBL_MAX) * Double(2.0)); }), 6);
  // 1e-30 x 1e-10 is below the smallest normal single.
  EXPECT_EQ((s(1e-30f) * s(1e-10f)).value(), 0.0f);
  EXPECT_EQ((s(FLT_MIN) / Single(2)).value(), 0.0f);
  EXPECT_EQ((Double(DBL_MIN) / Double(4.0)).value(), 0.0);
  // The smallest normal itself stays.
  EXPECT_EQ((s(FLT_MIN) * Single(1)).value(), FLT_MIN);
}

TEST(SingleArithmetic, DivisionByZeroRaisesError11) {
  EXPECT_EQ(raisedError([] { (void)(Single(1) / Single(0)); }), 11);
  EXPECT_EQ(raisedError([] { (void)(Single(0) / Single(0)); }), 11);
  EXPECT_EQ(raisedError([] { (void)(Double(1.0) / Double(0.0)); }), 11);
  EXPECT_EQ(raisedError([] { (void)(Single(1) / Double(0.0)); }), 11);
}

TEST(SingleFromDouble, RoundsToNearestAndRefusesWhatIsTooLarge) {
  struct Case {
    double in;
    float out;  // expected single when no error
    int error;
  };
  const Case cases[] = {
      {0.1, 0.1f, 0},
      {1e-50, 0.0f, 0},  // below the single range
      {1e-40, 0.0f, 0},  // would be subnormal
      {double(FLT_MAX), FLT_MAX, 0},
      // Just below the midpoint between FLT_MAX and 2^128: rounds down.
      {0x1.fffffefffffffp127, FLT_MAX, 0},
      // The midpoint itself rounds (ties to even) to infinity.
      {0x1.ffffffp127, 0.0f, 6},
      {-0x1.ffffffp127, 0.0f, 6},
      {1e39, 0.0f, 6},
      {INFINITY, 0.0f, 6},
      {NAN, 0.0f, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Single result;
    EXPECT_EQ(raisedError([&] { result = Single::from(c.in); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(result.value(), c.out);
    }
  }
}

TEST(Floor, GivesTheGreatestWholeNumberNotAbove) {
  struct Case {
    float in;
    float out;
  };
  const Case cases[] = {{2.5f, 2}, {-2.5f, -3}, {7, 7}, {-0.5f, -1}, {0.99999994f, 0}, {-7, -7}};
  for (const Case& c : cases) {
    EXPECT_EQ(floorOf(s(c.in)).value(), c.out) << c.in;
  }
}

TEST(Floor, RoundsADoubleToSingleFirst) {
  // 1 - 2^-30 is not a single; it rounds to 1, so the floor is 1, not 0.
  EXPECT_EQ(floorOf(Double(1.0 - 0x1p-30)).value(), 1.0f);
  EXPECT_EQ(floorOf(Double(-2.5)).value(), -3.0f);
  EXPECT_EQ(raisedError([] { (void)floorOf(Double(1e39)); }), 6);
}

TEST(RoundToInteger, TiesToEvenWithinSixteenBits) {
  struct Case {
    double in;
    int out;
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {0.5, 0, 0},        {1.5, 2, 0},        {2.5, 2, 0},         {3.5, 4, 0},
      {-2.5, -2, 0},      {-0.5, 0, 0},       {0.49999999, 0, 0},  {2.6, 3, 0},
      {32767, 32767, 0},  {32767.4, 32767, 0}, {32767.5, 0, 6},    {32768, 0, 6},
      {-32768, -32768, 0}, {-32768.4, -32768, 0}, {-32768.5, -32768, 0}, {-32768.6, 0, 6},
      {1e10, 0, 6},       {-1e300, 0, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    int result = 0;
    EXPECT_EQ(raisedError([&] { result = roundToInteger(Double(c.in)); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(result, c.out);
    }
  }
  // The single overload follows the same rule.
  EXPECT_EQ(roundToInteger(s(2.5f)), 2);
  EXPECT_EQ(roundToInteger(s(-3.5f)), -4);
  EXPECT_EQ(raisedError([] { (void)roundToInteger(s(32767.5f)); }), 6);
  EXPECT_EQ(roundToInteger(s(-32768.0f)), -32768);
}

// The quiz's own computations, done the way the quiz does them.

TEST(QuizArithmetic, OverallRateIsFlooredAfterSingleRounding) {
  struct Case {
    int right;
    int wrong;
    float rate;
  };
  // 53 / 100 is 0.52999997 as a single; times 100 gives 52.999996.
  const Case cases[] = {{53, 47, 52}, {7, 3, 70}, {10, 0, 100}, {0, 5, 0}, {2, 1, 66}};
  for (const Case& c : cases) {
    const Single right(c.right);
    const Single total = right + Single(c.wrong);
    EXPECT_EQ(floorOf(right / total * Single(100)).value(), c.rate) << c.right << "/" << c.right + c.wrong;
  }
}

TEST(QuizArithmetic, RateOfGuessingPerNotesInPlay) {
  const float expected[] = {50, 33, 25, 20, 16, 14, 12, 11, 10, 9, 8};
  for (int notes = 2; notes <= 12; ++notes) {
    EXPECT_EQ(floorOf(Single(1) / Single(notes) * Single(100)).value(), expected[notes - 2]) << notes;
  }
}

TEST(QuizArithmetic, PaceIsTheDigitTimesSingleThreeTenthsInDouble) {
  // 0.3 as a single is 10066330 x 2^-25. The product d x 10066330 is
  // rounded to 24 significant bits when stored (ties to even).
  struct Case {
    int digit;
    double pace;
  };
  // clang-format off
  const Case cases[] = {
      {1, 10066330 * 0x1p-25},
      {2, 10066330 * 0x1p-24},
      {3, 15099495 * 0x1p-24},  // 30198990 / 2, exact
      {4, 10066330 * 0x1p-23},
      {5, 1.5},                 // 50331650 / 4 = 12582912.5, even neighbour 12582912
      {6, 15099495 * 0x1p-23},
      {7, 8808039 * 0x1p-22},   // 70464310 / 8 = 8808038.75 rounds up
      {8, 10066330 * 0x1p-22},
      {9, 11324621 * 0x1p-22},  // 90596970 / 8 = 11324621.25 rounds down
  };
  // clang-format on
  const Double factor(Single::exactly(0.3f));
  for (const Case& c : cases) {
    const Single pace = Single::from(Single(c.digit) * factor);
    EXPECT_EQ(pace.widened(), c.pace) << c.digit;
  }
  EXPECT_EQ(factor.value(), 0.30000001192092896);
}

}  // namespace
}  // namespace vorna
