/*
 * Hands keys from the reader thread to the flow of control through one deque under one mutex. Two
 * conditions carry the signals: changed_ for a key, the end or a wake, room_ for space or closing.
 * Flags change under the mutex, so a waiter cannot miss one between its test and its sleep.
 */
#include "console/keyboard_queue.h"

namespace vorna {

void KeyboardQueue::push(const KeyEvent& key) {
  {
    std::unique_lock lock(mutex_);
    if (redirected_) {
      ++pushesWaiting_;
      room_.wait(lock, [this] { return keys_.size() < redirectedCapacity || closed_; });
      --pushesWaiting_;
    } else if (keys_.size() >= terminalCapacity) {
      return;
    }
    // Closing also ends the wait above, so the flag is tested after it.
    if (closed_) return;
    keys_.push_back(key);
  }
  changed_.notify_all();
}

void KeyboardQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  room_.notify_all();
}

void KeyboardQueue::endOfInput() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

void KeyboardQueue::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

bool KeyboardQueue::keyWaiting() const {
  std::lock_guard lock(mutex_);
  return !keys_.empty();
}

std::optional<KeyEvent> KeyboardQueue::takeKey() {
  std::lock_guard lock(mutex_);
  if (keys_.empty()) return std::nullopt;
  KeyEvent key = keys_.front();
  keys_.pop_front();
  room_.notify_all();
  return key;
}

void KeyboardQueue::discardAll() {
  std::lock_guard lock(mutex_);
  keys_.clear();
  room_.notify_all();
}

bool KeyboardQueue::inputEnded() const {
  std::lock_guard lock(mutex_);
  return ended_ && keys_.empty();
}

void KeyboardQueue::waitForKey() {
  std::unique_lock lock(mutex_);
  ++keyWaiters_;
  changed_.wait(lock, [this] { return !keys_.empty() || ended_ || woken_; });
  --keyWaiters_;
  // Cleared only after the wait, so an earlier wake() ends this wait at once; one that coincides
  // with a key is used up too.
  woken_ = false;
}

bool KeyboardQueue::pushWaiting() const {
  std::lock_guard lock(mutex_);
  return pushesWaiting_ > 0;
}

bool KeyboardQueue::keyAwaited() const {
  std::lock_guard lock(mutex_);
  return keyWaiters_ > 0;
}

}  // namespace vorna
