#pragma once
// The terminal the program shows its screen on and reads its keys from.
//
// Which terminal: when standard input and standard output are both
// terminals, they are used; otherwise the screen goes to the controlling
// terminal (/dev/tty) when there is one, and nowhere when there is none.
// The keyboard is a terminal only when standard input is one; only then is
// the terminal put in raw mode: no echo, no line editing, no signals from
// keys (CTRL+C arrives as byte 3), no flow control (CTRL+S arrives), no
// CR/LF translation either way, reads return each byte as it comes. A terminal that only shows the screen
// (the keyboard is a file or pipe) gets the same mode except that CTRL+C
// still raises the interrupt signal, so that keys typed at it neither echo
// over the screen nor go unheard as a break.
// The mode found at start is put back at every end. The alternate screen is
// never used: what the program leaves stays in the terminal's history.

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "console/held_output.h"
#include "console/terminal_sink.h"
#include "platform/system/steady_time.h"

namespace vorna {

class HeardWriter;

// Whether standard input and standard output are terminals, noted at start.
struct ConsoleFlags {
  bool stdinIsConsole = false;
  bool stdoutIsConsole = false;
  bool both() const { return stdinIsConsole && stdoutIsConsole; }
};
ConsoleFlags readConsoleFlags();

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

class Terminal final : public TerminalSink {
 public:
  // screenFd: where the screen is written, or -1 for nowhere (then writes
  // are dropped); closed at destruction when ownsScreenFd. keyboardFd: the
  // terminal keys are read from, or -1 when the keyboard is not a terminal.
  Terminal(int screenFd, bool ownsScreenFd, int keyboardFd);
  ~Terminal() override;  // restores the mode
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The program's console, chosen from the flags as described above.
  static std::unique_ptr<Terminal> openConsole(const ConsoleFlags& flags);

  int screenFd() const { return screenFd_; }
  int keyboardFd() const { return keyboardFd_; }
  // The terminal whose mode is set and put back: the keyboard when it is a
  // terminal, else the screen when that is one, else -1.
  int modeFd() const { return modeFd_; }
  bool hasScreen() const { return screenFd_ >= 0; }

  // Saves the terminal's mode and sets raw mode (or the screen-only mode
  // described above). Does nothing without a terminal. False when the mode
  // cannot be set.
  bool enterRawMode();
  bool rawMode() const { return raw_; }
  // The strings that put the keypad in transmit mode and back (the
  // terminfo entry's smkx and rmkx; empty: none). Set before takeOver.
  void setKeypadStrings(std::string transmit, std::string local);
  // While the keyboard is this terminal in raw mode: switches bracketed
  // paste on (the terminal marks pasted text, so the key decoder takes it
  // as typed characters and never as editing or break keys) and the keypad
  // to transmit mode (its keys send the strings of the terminfo entry).
  // restoreMode switches both back.
  void enterKeyboardModes();
  // Takes the terminal for the program: enterRawMode, then
  // enterKeyboardModes. The one call for the start and for taking the
  // terminal again after restoreMode. False when the mode cannot be set.
  bool takeOver();
  // Puts the saved mode back (once; later calls do nothing). Thread-safe.
  void restoreMode();
  // The suspend character of the mode saved at start (VSUSP), while the
  // keyboard is this terminal in raw mode: raw mode takes the signals off
  // the keys, so the key reader must see it itself. nullopt when that mode
  // had no suspend character (disabled, or no signals from keys at all).
  std::optional<std::uint8_t> suspendCharacter() const;
  // For a fatal-signal handler: the saved mode, when raw mode was entered.
  const termios* savedMode() const { return raw_ ? &saved_ : nullptr; }

  // The screen terminal's size (TIOCGWINSZ); nullopt without a terminal or
  // when it does not tell.
  std::optional<TerminalSize> size() const;
  // Asks a terminal too small for the quiz (under 80 columns or 24 rows) to
  // grow to at least 80 x 25 (ESC [8;rows;columns t), neither dimension
  // shrinking; returns whether it asked. A terminal of 80 x 24 or more is
  // never asked. Terminals that do not resize themselves ignore it.
  bool requestMinimumSize();
  // Once the program ends: a terminal that took the request and still has
  // the size asked for is asked back to the size it had before it; one the
  // user has resized since, or that never took it, is left alone.
  void restoreRequestedSize();

  // Writes all of bytes, retrying interrupted and short writes. When the
  // terminal has gone (EIO, ENXIO: it was closed under the program) the
  // process is sent SIGHUP, once, so it ends as on a hang-up.
  // The screen file is non-blocking: a full terminal is waited for while
  // the program runs, but once beginEnding was called a write waits at most
  // endingWriteWait, and one that was already waiting gives up, so no
  // terminal that has stopped reading can hold the end.
  void write(std::string_view bytes) override;
  bool gone() const { return gone_; }
  // From now on a write that follows a point of the sound is held until
  // that point is heard (console/held_output.h), on a writer thread of its
  // own; the schedule must outlive the hold (endHolding). The hand-back
  // (restoreMode) and beginEnding write what is held at once and hold
  // nothing more; takeOver holds again.
  void holdForSound(const HeardSchedule& schedule);
  void endHolding();
  // The program is ending: from now on writes wait a bounded time, and
  // none is held.
  void beginEnding();
  static constexpr std::chrono::milliseconds endingWriteWait{500};

 private:
  int screenFd_;
  bool ownsScreenFd_;
  int keyboardFd_;
  int modeFd_;
  termios saved_{};
  // The size asked for at start, and the size before it (columns 0: none).
  TerminalSize sizeAsked_{};
  TerminalSize sizeBeforeAsking_{};
  std::string keypadTransmit_;
  std::string keypadLocal_;
  bool keyboardModes_ = false;
  bool raw_ = false;
  std::mutex modeMutex_;
  bool restored_ = false;
  std::atomic<bool> gone_{false};
  std::atomic<bool> ending_{false};
  // What a write's waits for the terminal are measured on.
  SteadyTime& time_ = systemSteadyTime();
  // While writes are held for the sound.
  std::unique_ptr<HeardWriter> heard_;

  void writeNow(std::string_view bytes);
};

// The raw mode made from a terminal's mode (the bits cfmakeraw clears and
// sets, VMIN 1, VTIME 0); everything else is kept.
termios rawModeOf(const termios& mode);
// The mode for a terminal that only shows the screen: raw, but CTRL+C still
// raises the interrupt signal.
termios quietModeOf(const termios& mode);

}  // namespace vorna
