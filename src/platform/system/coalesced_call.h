#pragma once
// Runs a call on a thread of its own each time it is requested; requests
// that come while the call runs make one more run, not one each. The
// requesting thread never waits for the call: the signal thread asks for a
// repaint this way, so a terminal that does not read can hold the repaint
// but never the signal thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vorna {

class CoalescedCall {
 public:
  explicit CoalescedCall(std::function<void()> call);
  ~CoalescedCall();  // stop()
  CoalescedCall(const CoalescedCall&) = delete;
  CoalescedCall& operator=(const CoalescedCall&) = delete;

  // Asks for a run; returns at once.
  void request();
  // Waits for a run in progress, drops one asked for, ends the thread.
  // Idempotent.
  void stop();

  // A run is asked for and has not begun (for onlookers: a run that has
  // begun has taken every request made before it).
  bool requestPending() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  void run();

  std::function<void()> call_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vorna
