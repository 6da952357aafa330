/*
 * Checks that clockText writes a time as two-digit hours, minutes and seconds, carrying a
 * rounded-up second into the larger fields.
 */
#include "runtime/clock_text.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

// Hundredths from 50 up add a second, so {23, 59, 59, 75} carries through to 24:00:00.
TEST(ClockText, RoundsHundredthsToTheNearestSecondWithoutWrappingHours) {
  struct Case {
    LocalTime time;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {{12, 34, 56, 49}, "12:34:56"},
      {{12, 34, 56, 50}, "12:34:57"},
      {{12, 34, 59, 50}, "12:35:00"},
      {{12, 59, 59, 50}, "13:00:00"},
      {{23, 59, 59, 75}, "24:00:00"},
      {{23, 59, 59, 49}, "23:59:59"},
      {{9, 5, 7, 0}, "09:05:07"},
      {{0, 0, 0, 99}, "00:00:01"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(clockText(c.time), c.text) << c.text;
  }
}

}  // namespace
}  // namespace vorna
