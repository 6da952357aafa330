#pragma once
// Time that passes only when it is told to: a monotonic clock whose sleeps
// return at once, having moved the clock on by what they asked for.

#include <atomic>
#include <chrono>

#include "platform/steady_time.h"

namespace vorna::test {

class VirtualSteadyTime final : public SteadyTime {
 public:
  Clock::time_point now() override { return Clock::time_point(Clock::duration(ticks_.load())); }
  void sleepFor(Clock::duration duration) override {
    if (duration > Clock::duration::zero()) advance(duration);
  }
  // Time passing outside any sleep (the writer busy, or stopped).
  void advance(Clock::duration duration) { ticks_ += duration.count(); }
  // Virtual time since construction.
  double seconds() const { return std::chrono::duration<double>(Clock::duration(ticks_.load())).count(); }

 private:
  std::atomic<Clock::rep> ticks_{0};
};

}  // namespace vorna::test
