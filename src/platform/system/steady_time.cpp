#include "platform/system/steady_time.h"

#include <poll.h>

#include <algorithm>
#include <limits>
#include <thread>

namespace vorna {

namespace {

class SystemSteadyTime final : public SteadyTime {
 public:
  Clock::time_point now() override { return Clock::now(); }
  void sleepFor(Clock::duration duration) override { std::this_thread::sleep_for(duration); }

  int pollFor(std::span<pollfd> fds, std::optional<Clock::duration> limit) override {
    // poll's own timeout: relative, in whole milliseconds rounded up, so
    // that the limit has passed when it returns 0.
    int timeoutMs = -1;
    if (limit) {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*limit).count();
      timeoutMs = static_cast<int>(std::clamp<decltype(ms)>(ms, 0, std::numeric_limits<int>::max()));
    }
    return ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
  }
};

}  // namespace

SteadyTime& systemSteadyTime() {
  static SystemSteadyTime time;
  return time;
}

}  // namespace vorna
