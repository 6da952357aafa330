#pragma once
// A wake-up for one sleeping thread, rung from any thread, its sleeps
// limited on a SteadyTime: an eventfd waited on with the time port's
// pollFor. A ring ends the sleep in progress or, when none is, the next
// one: none is lost.

#include <optional>

#include "platform/system/steady_time.h"

namespace vorna {

class WakeSignal {
 public:
  explicit WakeSignal(SteadyTime& time);
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // Never blocks; safe from any thread, also with other locks held.
  void ring();
  // Sleeps until a ring (true) or until limit has passed (false); without
  // a limit, until a ring. The limit is relative, on the time port.
  bool sleep(std::optional<SteadyTime::Clock::duration> limit);

 private:
  SteadyTime& time_;
  int fd_;
};

}  // namespace vorna
