#include "platform/sleep_wait_timer.h"

#include <time.h>

#include <cerrno>
#include <cmath>

namespace vorna {

std::int64_t SleepWaitTimer::nanosecondsFor(std::uint32_t steps) const {
  // At most 2^32 steps of at most one second: below 2^63 nanoseconds.
  return static_cast<std::int64_t>(std::llround(static_cast<double>(steps) * unitMicroseconds_ * 1000.0));
}

void SleepWaitTimer::waitSteps(std::uint32_t steps) {
  std::int64_t ns = nanosecondsFor(steps);
  if (ns <= 0) return;
  timespec request{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  timespec remaining{};
  // A signal handled elsewhere may interrupt the sleep: sleep on for what
  // is left.
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &remaining) == EINTR) request = remaining;
}

}  // namespace vorna
