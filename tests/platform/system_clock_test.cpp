/*
 * Checks the clock in two ways. The running clock can only be held to ranges and to agreement with
 * its own text, since its value differs at each run. Exact values come from fixed instants,
 * converted while a scoped guard holds TZ at a known zone.
 */
#include "platform/system/system_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vorna {
namespace {

TEST(SystemClock, GivesTheTimeOfDayAsClockText) {
  SystemClock clock;
  const LocalTime time = clock.localTime();
  EXPECT_GE(time.hours, 0);
  EXPECT_LE(time.hours, 23);
  EXPECT_GE(time.minutes, 0);
  EXPECT_LE(time.minutes, 59);
  EXPECT_GE(time.seconds, 0);
  EXPECT_LE(time.seconds, 59);
  EXPECT_GE(time.hundredths, 0);
  EXPECT_LE(time.hundredths, 99);
  const std::string text = clockText(time);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
  // Equal unless the hundredths rounded the seconds up.
  if (time.hundredths < 50) {
    EXPECT_EQ(text, expected);
  }
  // Holds on both sides of the rounding: two digits per field and two colons make 8.
  EXPECT_EQ(text.size(), 8u);
}

// Sets TZ for one test and puts the old value back.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set at all, so that the destructor removes it instead of leaving an
  // empty value.
  std::optional<std::string> saved_;
};

// An instant of the real-time clock read in the local time zone, on fixed
// instants instead of the running clock.
TEST(SystemClock, ReadsAnInstantInTheLocalTimeZone) {
  struct Case {
    const char* zone;
    timespec instant;
    LocalTime expected;
  };
  constexpr time_t newYear2026Noon30 = 1767268830;  // 2026-01-01 12:00:30 UTC
  // Hundredths are cut, not rounded: 999'999'999 ns gives 99 and leaves the second at 30. In POSIX
  // TZ text the sign counts west of UTC, so "JST-9" is nine hours ahead and 12:00:30 reads
  // 21:00:30.
  for (const Case& c : std::vector<Case>{
           {"UTC", {newYear2026Noon30, 0}, {12, 0, 30, 0}},
           {"UTC", {newYear2026Noon30, 999'999'999}, {12, 0, 30, 99}},
           {"UTC", {newYear2026Noon30 + 29, 250'000'000}, {12, 0, 59, 25}},
           {"JST-9", {newYear2026Noon30, 0}, {21, 0, 30, 0}},
           {"UTC", {newYear2026Noon30 + 12 * 3600 - 31, 0}, {23, 59, 59, 0}},
       }) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.instant.tv_sec));
    // Must stand before the conversion; it ends with each pass, so the old TZ is back before the
    // next case.
    TimeZone zone(c.zone);
    const LocalTime time = localTimeOf(c.instant);
    EXPECT_EQ(time.hours, c.expected.hours);
    EXPECT_EQ(time.minutes, c.expected.minutes);
    EXPECT_EQ(time.seconds, c.expected.seconds);
    EXPECT_EQ(time.hundredths, c.expected.hundredths);
  }
}

}  // namespace
}  // namespace vorna
