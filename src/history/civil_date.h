#pragma once
// Calendar dates as the history writes them ("2026-03-29"), and their day
// numbers, so that "the last 7 days" is counted in calendar days whatever
// the clock changes in between.

#include <optional>
#include <string>
#include <string_view>

namespace vorna {

struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// "YYYY-MM-DD" with a day that exists in that month (leap years counted),
// or nullopt.
std::optional<CivilDate> parseIsoDate(std::string_view text);

std::string isoDateText(CivilDate date);

// Days since 1970-01-01 in the proleptic Gregorian calendar.
int dayNumberOf(CivilDate date);

// The date of a day number; dayNumberOf's inverse.
CivilDate civilDateOf(int dayNumber);

// 0 for Sunday .. 6 for Saturday.
int weekdayOf(int dayNumber);

}  // namespace vorna
