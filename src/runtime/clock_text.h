#pragma once
// The clock text "HH:MM:SS", from which the quiz takes its seed.

#include <string>

namespace vorna {

struct LocalTime {
  int hours = 0;       // 0..23
  int minutes = 0;     // 0..59
  int seconds = 0;     // 0..59
  int hundredths = 0;  // 0..99
};

// Where the local time comes from (the platform reads the system clock).
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime localTime() = 0;
};

// Hundredths of 50 or more round the seconds up, carrying into minutes and
// hours; the hours do not wrap (23:59:59.50 gives "24:00:00").
std::string clockText(const LocalTime& time);

}  // namespace vorna
