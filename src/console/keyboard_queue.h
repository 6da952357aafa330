#pragma once
// The keyboard queue: keys in the order typed, kept while the program is
// busy, shared by the line input and the key poll. The keyboard reader
// thread pushes; the flow of control takes. Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "console/key_event.h"

namespace vorna {

class KeyboardQueue {
 public:
  // redirected: standard input is a file or a pipe, whose bytes are the keys.
  explicit KeyboardQueue(bool redirected = false) : redirected_(redirected) {}

  bool redirected() const { return redirected_; }

  // --- The reader's side -------------------------------------------------
  void push(const KeyEvent& key);
  // No more keys will come (the end of redirected input).
  void endOfInput();
  // Wakes a waitForKey without a key (for instance a break was posted).
  void wake();

  // --- The flow of control's side ----------------------------------------
  // Never waits.
  bool keyWaiting() const;
  // The next key, or nullopt when none is waiting. Never waits.
  std::optional<KeyEvent> takeKey();
  // Discards every key waiting.
  void discardAll();
  // True once endOfInput was called and every key before it was taken.
  bool inputEnded() const;
  // Blocks until a key is waiting, the input has ended, or wake() is called
  // (a wake() that came while nobody waited is not lost).
  void waitForKey();

 private:
  const bool redirected_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<KeyEvent> keys_;
  bool ended_ = false;
  bool woken_ = false;
};

}  // namespace vorna
