#pragma once
// Runs build/vorna in a pseudo-terminal and reads what it shows through a
// real terminal emulator (VTermView), the way a user's terminal would.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_view.h"

namespace vorna::test {

struct TerminalCell {
  std::string text;  // UTF-8 of the character ("" for the right half of a wide one)
  int width = 1;     // 2 for a wide character's left half
  Rgb foreground;    // resolved to RGB through the emulator's palette
  Rgb background;
  bool defaultForeground = true;  // the terminal's default foreground
  bool defaultBackground = true;  // the terminal's default background
};

struct ExitResult {
  bool exited = false;  // exited normally (status valid)
  int status = 0;
  int signal = 0;  // the signal that ended it, when !exited
};

class PtyTerminal {
 public:
  struct Options {
    int rows = 25;
    int columns = 80;
    // Added to the environment (NAME=value). VORNA_UNIT_US=0,
    // VORNA_AUDIO=null and TERM=xterm-256color are set unless given here;
    // COLORTERM is removed unless given, so colours are the 8 ANSI ones,
    // COLORFGBG too, so nothing tells the background unless a test does,
    // and so are LC_ALL, LC_CTYPE and LANG, so the terminal speaks UTF-8.
    std::vector<std::string> environment;
    // Words put before the program, e.g. {"faketime", "-f", "@2026-01-01 12:00:30"}.
    std::vector<std::string> wrapper;
    // The program's arguments, e.g. {"--train"}.
    std::vector<std::string> arguments;
    // When set, standard input is this file instead of the terminal.
    std::optional<std::string> stdinFile;
    // When set, standard output goes to this file instead of the terminal.
    std::optional<std::string> stdoutFile;
    // When set, the terminal answers a question for its background colour
    // (OSC 11) with this colour; otherwise, as libvterm, it does not.
    std::optional<Rgb> background;
    // Runs the program as a job-control shell runs a job: in a process
    // group of its own, in the terminal's foreground, below a parent in the
    // same session that only waits for it and ends the way it ends. So
    // SIGTSTP and CTRL+Z really stop it (an orphaned group would not stop).
    bool jobControl = false;
  };

  explicit PtyTerminal(Options options);
  PtyTerminal();
  ~PtyTerminal();  // kills the program if still running
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Types bytes on the terminal's keyboard (escape sequences included).
  void type(std::string_view bytes);

  // Pumps the program's output into the emulator until cond holds or the
  // timeout passes; returns whether it held.
  bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits until row (1-based) contains the UTF-8 text.
  bool waitForText(int row, std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // The row's text in UTF-8, one entry per column, wide characters once,
  // trailing blanks removed.
  std::string rowText(int row) const;
  TerminalCell cell(int row, int column) const;
  // The emulator's cursor (1-based) and whether it is visible.
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const;
  // The emulator's palette entry for an ANSI colour index 0..15, i.e. what
  // SGR 30+i / 40+i shows (0 black, 1 red, 2 green, 3 yellow, 4 blue,
  // 5 magenta, 6 cyan, 7 white; 8..15 the bright ones).
  Rgb paletteColour(int index) const;

  // The terminal's mode as the program sees it (tcgetattr of the slave side),
  // and the mode it had before the program started.
  termios currentMode() const;
  const termios& initialMode() const;

  void resize(int rows, int columns);
  // Signals the program (under jobControl, the program, not its parent).
  void sendSignal(int signal);
  pid_t pid() const;
  // Whether the program is stopped (job control), from /proc.
  bool stopped() const;

  // Writes bytes onto the terminal's screen as another program on it would
  // (a shell's "Stopped" line while the program is stopped).
  void writeAsAnotherProgram(std::string_view bytes);
  // Sets the terminal's mode as another program would (a shell putting
  // its own mode back).
  void setMode(const termios& mode);
  // While stalled, nothing the program writes is read: its writes fill the
  // terminal's buffer and then wait, as at a terminal that does not read.
  void stallOutput(bool stalled);

  // Waits for the program to end; nullopt on timeout.
  std::optional<ExitResult> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Every byte the program wrote to the terminal so far.
  const std::string& output() const;

  // The whole screen as text, for failure messages.
  std::string dump() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when two terminal modes agree in every flag and control character
// that raw mode changes.
bool sameMode(const termios& a, const termios& b);

}  // namespace vorna::test
