#pragma once
// The monotonic clock and relative sleeps as one small interface, so that
// what paces itself by them (the outputs without a device) can be run on
// another time base. systemSteadyTime() is the real one.

#include <chrono>

namespace vorna {

class SteadyTime {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~SteadyTime() = default;
  virtual Clock::time_point now() = 0;
  // A relative sleep of at least duration (nanosleep), so that a jump of
  // the clock cannot cut it short or make it endless.
  virtual void sleepFor(Clock::duration duration) = 0;
};

// CLOCK_MONOTONIC and nanosleep; safe from any thread.
SteadyTime& systemSteadyTime();

}  // namespace vorna
