#pragma once
// The counted waits' clock: each step lasts the configured unit, and a wait
// of n steps is one relative sleep of n units on the time port (the
// monotonic clock's relative sleep).

#include <cstdint>

#include "platform/steady_time.h"
#include "runtime/wait_timer.h"

namespace vorna {

class SleepWaitTimer final : public WaitTimer {
 public:
  explicit SleepWaitTimer(double unitMicroseconds, SteadyTime& time = systemSteadyTime())
      : unitMicroseconds_(unitMicroseconds), time_(time) {}
  // No sleep at all for 0 steps or a unit of 0.
  void waitSteps(std::uint32_t steps) override;

  // The duration of a wait, rounded to whole nanoseconds.
  std::int64_t nanosecondsFor(std::uint32_t steps) const;

 private:
  double unitMicroseconds_;
  SteadyTime& time_;
};

}  // namespace vorna
