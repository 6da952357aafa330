#pragma once
// The terminal's writes held until the sound they follow is heard
// (console/held_output.h), on a thread of its own that writes what comes
// due, so that the flow of control never waits for a hold. A write that
// may go out at once is written by its caller; writes are kept in order
// either way (one lock around every write out).

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "console/held_output.h"
#include "platform/audio/wake_signal.h"
#include "platform/system/steady_time.h"

namespace vorna {

class HeardWriter {
 public:
  // out: writes bytes to the terminal (may block while it does not read).
  HeardWriter(const HeardSchedule& schedule, std::function<void(std::string_view)> out,
              SteadyTime& time = systemSteadyTime());
  ~HeardWriter();  // release(true), then the thread ends
  HeardWriter(const HeardWriter&) = delete;
  HeardWriter& operator=(const HeardWriter&) = delete;

  // While something is held, how often its time is asked again.
  static constexpr std::chrono::milliseconds recheck{5};

  void write(std::string_view bytes);
  // Writes everything kept, now, on the caller's thread; forGood: nothing
  // is held from then on, until hold().
  void release(bool forGood);
  void hold();

 private:
  void run();

  SteadyTime& time_;
  std::function<void(std::string_view)> out_;
  std::mutex mutex_;  // the held output and every write out
  HeldOutput held_;
  WakeSignal wake_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace vorna
