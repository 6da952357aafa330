/*
 * Checks that ISO date text, calendar dates and day numbers counted from 1970-01-01 agree with one
 * another, through leap years, month and year ends, and days before 1970.
 */
#include "history/civil_date.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

TEST(CivilDate, OnlyDaysThatExist) {
  struct Case {
    const char* text;
    bool valid;
  };
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and has one.
  for (const Case c :
       {Case{"2026-01-31", true}, Case{"2026-02-29", false}, Case{"2028-02-29", true}, Case{"1900-02-29", false},
        Case{"2000-02-29", true}, Case{"2026-04-31", false}, Case{"2026-13-01", false}, Case{"2026-00-10", false},
        Case{"2026-1-01", false}, Case{"2026/01/01", false}, Case{"20260101", false}, Case{"2026-01-0a", false}}) {
    EXPECT_EQ(parseIsoDate(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(CivilDate, DayNumbersRunOnAcrossMonthAndYearEnds) {
  // The parse result is dereferenced unchecked, so pass only dates that exist.
  const auto day = [](const char* text) { return dayNumberOf(*parseIsoDate(text)); };
  EXPECT_EQ(day("1970-01-01"), 0);
  // 10957 days up to 2000-01-01, then 31 + 29.
  EXPECT_EQ(day("2000-03-01"), 11017);
  EXPECT_EQ(day("2026-02-01") - day("2026-01-31"), 1);
  EXPECT_EQ(day("2026-03-01") - day("2026-02-28"), 1);
  EXPECT_EQ(day("2028-03-01") - day("2028-02-28"), 2);
  EXPECT_EQ(day("2027-01-01") - day("2026-12-31"), 1);
  EXPECT_EQ(day("2027-01-01") - day("2026-01-01"), 365);
  EXPECT_EQ(isoDateText({2026, 3, 9}), "2026-03-09");
}

TEST(CivilDate, DatesAndWeekdaysOfDayNumbers) {
  const auto day = [](const char* iso) { return dayNumberOf(*parseIsoDate(iso)); };
  // Every day from 1900 to 2100 goes there and back.
  for (int number = dayNumberOf({1900, 1, 1}); number < dayNumberOf({2101, 1, 1}); ++number) {
    const CivilDate date = civilDateOf(number);
    // ASSERT ends the test at the first bad day instead of reporting thousands.
    ASSERT_EQ(dayNumberOf(date), number) << isoDateText(date);
    ASSERT_TRUE(parseIsoDate(isoDateText(date)).has_value()) << isoDateText(date);
  }
  EXPECT_EQ(isoDateText(civilDateOf(day("2028-02-29"))), "2028-02-29");
  EXPECT_EQ(weekdayOf(day("1970-01-01")), 4);  // Thursday
  EXPECT_EQ(weekdayOf(day("2026-03-29")), 0);  // Sunday
  // Day number -4: four days before a Thursday (4) is Sunday (0).
  EXPECT_EQ(weekdayOf(day("1969-12-28")), 0);
}

}  // namespace
}  // namespace vorna
