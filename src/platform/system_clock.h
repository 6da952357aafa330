#pragma once
// The local time from the system clock.

#include "runtime/clock_text.h"

namespace vorna {

// Reads CLOCK_REALTIME and converts it with the local time zone, so a
// library that fakes the real-time clock (faketime) fixes what it returns.
class SystemClock : public Clock {
 public:
  LocalTime localTime() override;
};

}  // namespace vorna
