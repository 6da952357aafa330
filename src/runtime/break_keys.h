#pragma once
// The break, pause and printer-echo keys. The keyboard reader takes them out
// of the key stream as they are typed and posts them here; they never enter
// the keyboard queue. The flow of control picks them up in lineCheck.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vorna {

enum class BreakKey : std::uint8_t {
  stop,         // the STOP key: a break; while paused, ends the pause and breaks
  ctrlC,        // CTRL+C: a break; while paused, only ends the pause
  pause,        // CTRL+S: pauses; ignored while paused
  resume,       // CTRL+Q: ends a pause as CTRL+C does; otherwise nothing
  printerEcho,  // CTRL+COPY: toggles the printer echo
};

// Pending events, one flag each, shared between the keyboard reader (which
// only sets them) and the flow of control (which clears them).
class BreakKeys {
 public:
  // Records a key as it is typed. Safe from any thread.
  void post(BreakKey key);

  // Called after every post, from the posting thread: the keyboard queue
  // uses it to wake a line input that waits for a key.
  void setListener(std::function<void()> listener);

  // lineCheck's side. Holds the caller while the pause flag is set, then
  // returns whether a break was pending (and clears it).
  bool waitWhilePausedThenTakeBreak();

  bool breakPending() const;
  bool paused() const;
  bool printerEcho() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> listener_;
  bool break_ = false;
  bool pause_ = false;
  bool printerEcho_ = false;
};

}  // namespace vorna
