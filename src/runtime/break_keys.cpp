/*
 * Turns posted keys into three flags under one mutex, which the flow of control queries or waits
 * on. A post wakes waiters and then runs the listener; the wait clears the break flag it returns,
 * while the plain queries change nothing.
 */
#include "runtime/break_keys.h"

namespace vorna {

void BreakKeys::post(BreakKey key) {
  std::function<void()> listener;
  {
    std::lock_guard lock(mutex_);
    switch (key) {
      case BreakKey::stop:
        break_ = true;
        pause_ = false;
        break;
      case BreakKey::ctrlC:
        if (pause_) {
          pause_ = false;
        } else {
          break_ = true;
        }
        break;
      case BreakKey::resume: pause_ = false; break;
      case BreakKey::pause:
        pause_ = true;  // ignored while already paused
        break;
      case BreakKey::printerEcho: printerEcho_ = !printerEcho_; break;
    }
    // Copied under the lock but called after its release, so a listener can call back into this
    // object without deadlocking on the non-recursive mutex.
    listener = listener_;
  }
  changed_.notify_all();
  if (listener) listener();
}

void BreakKeys::setListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

bool BreakKeys::waitWhilePausedThenTakeBreak() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pause_; });
  bool taken = break_;
  break_ = false;
  return taken;
}

bool BreakKeys::breakPending() const {
  std::lock_guard lock(mutex_);
  return break_;
}

bool BreakKeys::paused() const {
  std::lock_guard lock(mutex_);
  return pause_;
}

bool BreakKeys::printerEcho() const {
  std::lock_guard lock(mutex_);
  return printerEcho_;
}

}  // namespace vorna
