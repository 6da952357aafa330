#include "runtime/clock_text.h"

#include <cstdio>

namespace vorna {

std::string clockText(const LocalTime& time) {
  int hours = time.hours;
  int minutes = time.minutes;
  int seconds = time.seconds;
  if (time.hundredths >= 50) {
    if (++seconds == 60) {
      seconds = 0;
      if (++minutes == 60) {
        minutes = 0;
        ++hours;  // not wrapped: 23:59:59.50 reads 24:00:00
      }
    }
  }
  // Room for three full ints, so an out-of-range field cannot truncate.
  char text[40];
  int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace vorna
