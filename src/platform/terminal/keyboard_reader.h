#pragma once
// The keyboard reader: a thread that reads the keyboard's file descriptor
// and feeds the keyboard queue and the break keys as keys are typed.
//
// At a terminal (the queue is not redirected) the bytes go through the
// KeyDecoder, with the terminal's own key strings: keys are pushed onto the queue, the break, pause and
// printer-echo keys are posted to BreakKeys at once, ahead of the keys
// still waiting. With redirected input every byte is a key (Shift-JIS pairs
// make one), and the end of the input is passed on as queue.endOfInput().
// A read error or a hang-up ends the input the same way. The terminal's
// suspend character, typed at the terminal, calls setup.suspend and is no
// key.
//
// The reader only reads: it never writes to the terminal, never changes
// its mode and does not own or close the descriptor.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/key_decoder.h"

#include "console/keyboard_queue.h"
#include "platform/system/steady_time.h"
#include "runtime/break_keys.h"

namespace vorna {

// What the reader knows of the terminal before it starts.
struct KeyboardSetup {
  std::vector<KeyString> keyStrings;                   // from its terminfo entry
  std::string typedAhead;                              // bytes read before the reader started
  TerminalEncoding encoding = TerminalEncoding::utf8;  // of the characters it sends
  // The terminal's suspend character (see KeyDecoder), and what is done,
  // on the reader's thread, each time it is typed.
  std::optional<std::uint8_t> suspendByte;
  std::function<void()> suspend;
};

class KeyboardReader {
 public:
  // Starts reading fd at once. queue.redirected() chooses the mode. The
  // queue, the break keys, fd and time must outlive the reader. time says
  // when bytes arrived and waits for them, so that a lone Escape is settled
  // once KeyDecoder::escapeTimeout has passed on it.
  KeyboardReader(int fd, KeyboardQueue& queue, BreakKeys& breakKeys, KeyboardSetup setup = {},
                 SteadyTime& time = systemSteadyTime());
  // Stops the thread (stop()).
  ~KeyboardReader();
  KeyboardReader(const KeyboardReader&) = delete;
  KeyboardReader& operator=(const KeyboardReader&) = delete;

  // Ends the thread and waits for it; returns promptly even while a read
  // would block or a push waits for room. Keys not yet whole (a pending
  // Escape) are dropped, and so is every key pushed after the stop (the
  // queue is closed). Idempotent.
  void stop();

 private:
  void run();
  void runTerminal();
  void runRedirected();
  enum class Wait { readable, timedOut, interrupted, stopped, failed };
  // Waits for fd or the wake pipe, at most until due when there is one.
  Wait waitFor(std::optional<KeyDecoder::TimePoint> due);

  const int fd_;
  KeyboardQueue& queue_;
  BreakKeys& breakKeys_;
  KeyboardSetup setup_;
  SteadyTime& time_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
};

}  // namespace vorna
