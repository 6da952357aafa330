#pragma once
// The keyboard queue: keys in the order typed, kept while the program is
// busy, shared by the line input and the key poll. The keyboard reader
// thread pushes; the flow of control takes. Thread-safe.
//
// The queue is bounded, so no input can make it grow without limit. Keys
// typed at a terminal beyond terminalCapacity are dropped, as a keyboard
// buffer drops them when full (the reader must go on reading, for the break
// keys). Redirected input is read only as fast as the program takes it: a
// push waits while redirectedCapacity keys are waiting.

#include <condition_variable>
#include <cstddef>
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

  static constexpr std::size_t terminalCapacity = 65536;
  static constexpr std::size_t redirectedCapacity = 256;

  bool redirected() const { return redirected_; }

  // --- The reader's side -------------------------------------------------
  // Redirected: waits while the queue is full, until a key is taken or
  // the queue is closed (then the key is dropped). At a terminal: never
  // waits; a key that finds the queue full is dropped.
  void push(const KeyEvent& key);
  // Lets a push that waits return, and every later push drop its key: the
  // reader is stopping.
  void close();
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

  // --- For onlookers that must know where the two sides are ---------------
  // A push is waiting for room (redirected input, the queue full).
  bool pushWaiting() const;
  // A waitForKey is asleep, waiting for a key, the end or a wake().
  bool keyAwaited() const;

 private:
  const bool redirected_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable room_;
  std::deque<KeyEvent> keys_;
  bool ended_ = false;
  bool woken_ = false;
  bool closed_ = false;
  int pushesWaiting_ = 0;
  int keyWaiters_ = 0;
};

}  // namespace vorna
