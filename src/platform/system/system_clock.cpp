#include "platform/system/system_clock.h"

#include <ctime>

namespace vorna {

LocalTime SystemClock::localTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return localTimeOf(now);
}

LocalTime localTimeOf(const timespec& now) {
  const time_t seconds = now.tv_sec;
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  LocalTime time;
  time.hours = local.tm_hour;
  time.minutes = local.tm_min;
  // A leap second reads as the last second of its minute.
  time.seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  time.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return time;
}

}  // namespace vorna
