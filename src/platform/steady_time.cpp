/*
 * Serves the monotonic clock and sleeps from one stateless object shared by all callers.
 */
#include "platform/steady_time.h"

#include <thread>

namespace vorna {

namespace {

class SystemSteadyTime final : public SteadyTime {
 public:
  Clock::time_point now() override { return Clock::now(); }
  void sleepFor(Clock::duration duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

SteadyTime& systemSteadyTime() {
  static SystemSteadyTime time;
  return time;
}

}  // namespace vorna
