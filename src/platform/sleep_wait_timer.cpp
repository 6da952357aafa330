#include "platform/sleep_wait_timer.h"

#include <chrono>
#include <cmath>

namespace vorna {

std::int64_t SleepWaitTimer::nanosecondsFor(std::uint32_t steps) const {
  // At most 2^32 steps of at most one second: below 2^63 nanoseconds.
  return static_cast<std::int64_t>(std::llround(static_cast<double>(steps) * unitMicroseconds_ * 1000.0));
}

void SleepWaitTimer::waitSteps(std::uint32_t steps) {
  std::int64_t ns = nanosecondsFor(steps);
  if (ns <= 0) return;
  // A relative sleep, slept on for what is left after a signal handled
  // elsewhere.
  time_.sleepFor(std::chrono::nanoseconds(ns));
}

}  // namespace vorna
