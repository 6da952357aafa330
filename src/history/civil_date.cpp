/*
 * Converts between date text, calendar dates and day numbers by integer arithmetic alone. Text is
 * checked for shape, then digits, then ranges. Day numbers come from years that start in March,
 * grouped in eras of 400 years or 146097 days, and the way back undoes the same steps.
 */
#include "history/civil_date.h"

#include <cstdio>

namespace vorna {

namespace {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12, as it indexes the table; parseIsoDate tests the month first.
int daysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Reads without a bounds check: the caller makes sure that at + count is within text.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<CivilDate> parseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = digitsAt(text, 0, 4);
  const auto m = digitsAt(text, 5, 2);
  const auto d = digitsAt(text, 8, 2);
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) return std::nullopt;
  return CivilDate{*y, *m, *d};
}

std::string isoDateText(CivilDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

int dayNumberOf(CivilDate date) {
  // Counted from 1 March, so that the leap day ends its year.
  const int y = date.month <= 2 ? date.year - 1 : date.year;
  // Division truncates toward zero, so negative years are shifted first: -1 gives era -1, year of
  // era 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: April, 1, gives 31.
  const int dayOfYear = (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CivilDate civilDateOf(int dayNumber) {
  const int z = dayNumber + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int dayOfEra = z - era * 146097;
  // Takes out the leap days before dividing: day 1460, the fourth year's 29 February, gives 1459 /
  // 365 = 3, not 4.
  const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int mp = (5 * dayOfYear + 2) / 153;
  const int day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

int weekdayOf(int dayNumber) {
  // 1970-01-01 was a Thursday.
  const int w = (dayNumber + 4) % 7;
  // The remainder of a negative number is negative: day -5 gives -1, so 6, a Saturday.
  return w < 0 ? w + 7 : w;
}

}  // namespace vorna
