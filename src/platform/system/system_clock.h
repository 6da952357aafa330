#pragma once
// The local time from the system clock.

#include <ctime>

#include "runtime/clock_text.h"

namespace vorna {

// Reads CLOCK_REALTIME and converts it with the local time zone.
class SystemClock : public Clock {
 public:
  LocalTime localTime() override;
};

// The local time of an instant of CLOCK_REALTIME, in the process's time
// zone; a leap second reads as the last second of its minute.
LocalTime localTimeOf(const timespec& instant);

}  // namespace vorna
