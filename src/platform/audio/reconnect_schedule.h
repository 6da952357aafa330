#pragma once
// When a broken sound output tries to open again, and when it stops
// trying: the first try at once, then after 100 ms, doubling up to 500 ms
// between the end of one try and the start of the next, for as long as the
// bound lasts from the moment the output broke. A try that ends past the
// bound and fails is the last one. Plain time points, no clock of its own.

#include <chrono>

#include "platform/system/steady_time.h"

namespace vorna {

class ReconnectSchedule {
 public:
  using Clock = SteadyTime::Clock;

  static constexpr std::chrono::milliseconds firstWait{100};
  static constexpr std::chrono::milliseconds longestWait{500};

  // The output broke at brokeAt; it tries again for bound.
  ReconnectSchedule(Clock::time_point brokeAt, Clock::duration bound)
      : brokeAt_(brokeAt), bound_(bound), next_(brokeAt) {}

  // True when a try is due at now (and none has failed past the bound).
  bool due(Clock::time_point now) const { return !over_ && now >= next_; }
  // A try that failed ended at now: the next is due after the wait, or,
  // past the bound, none.
  void failed(Clock::time_point now);
  // No more tries: one failed past the bound.
  bool over() const { return over_; }
  Clock::time_point brokeAt() const { return brokeAt_; }

 private:
  Clock::time_point brokeAt_;
  Clock::duration bound_;
  Clock::time_point next_;
  Clock::duration wait_ = firstWait;
  bool over_ = false;
};

}  // namespace vorna
