#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "platform/system/fd_io.h"
#include "platform/terminal/heard_writer.h"

namespace vorna {

ConsoleFlags readConsoleFlags() { return {::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1}; }

termios rawModeOf(const termios& mode) {
  termios raw = mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

termios quietModeOf(const termios& mode) {
  termios quiet = rawModeOf(mode);
  // CTRL+C at the terminal still interrupts: with the keyboard elsewhere,
  // the interrupt signal is how the break key reaches the program.
  quiet.c_lflag |= ISIG;
  return quiet;
}

namespace {

// Bracketed paste: the terminal marks pasted text, so the key decoder can
// take it as typed characters and never as editing or break keys.
constexpr std::string_view pasteMarksOn = "\x1b[?2004h";
constexpr std::string_view pasteMarksOff = "\x1b[?2004l";

}  // namespace

Terminal::Terminal(int screenFd, bool ownsScreenFd, int keyboardFd)
    : screenFd_(screenFd),
      ownsScreenFd_(ownsScreenFd),
      keyboardFd_(keyboardFd),
      modeFd_(keyboardFd >= 0 ? keyboardFd : (screenFd >= 0 && ::isatty(screenFd) == 1 ? screenFd : -1)) {}

Terminal::~Terminal() {
  endHolding();
  restoreMode();
  if (ownsScreenFd_ && screenFd_ >= 0) ::close(screenFd_);
}

std::unique_ptr<Terminal> Terminal::openConsole(const ConsoleFlags& flags) {
  int keyboard = flags.stdinIsConsole ? STDIN_FILENO : -1;
  // The screen is written through an open file of the program's own, made
  // non-blocking (a write to a terminal that does not read must never
  // hold the program's end); standard output's own file, shared with the
  // shell, is left as it is. O_NOCTTY: a program without a controlling
  // terminal must not gain one.
  constexpr int screenFlags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (flags.both()) {
    const char* name = ::ttyname(STDOUT_FILENO);
    const int fd = name != nullptr ? ::open(name, screenFlags) : -1;
    if (fd >= 0) return std::make_unique<Terminal>(fd, true, keyboard);
    return std::make_unique<Terminal>(STDOUT_FILENO, false, keyboard);
  }
  int fd = ::open("/dev/tty", screenFlags);
  if (fd >= 0) return std::make_unique<Terminal>(fd, true, keyboard);
  return std::make_unique<Terminal>(-1, false, keyboard);
}

bool Terminal::enterRawMode() {
  if (modeFd_ < 0) return true;
  if (::tcgetattr(modeFd_, &saved_) != 0) return false;
  const bool keyboardHere = modeFd_ == keyboardFd_;
  termios raw = keyboardHere ? rawModeOf(saved_) : quietModeOf(saved_);
  if (retryOnInterrupt([&] { return ::tcsetattr(modeFd_, TCSADRAIN, &raw); }) != 0) return false;
  std::lock_guard lock(modeMutex_);
  raw_ = true;
  restored_ = false;
  return true;
}

void Terminal::setKeypadStrings(std::string transmit, std::string local) {
  std::lock_guard lock(modeMutex_);
  keypadTransmit_ = std::move(transmit);
  keypadLocal_ = std::move(local);
}

void Terminal::enterKeyboardModes() {
  std::string on;
  {
    std::lock_guard lock(modeMutex_);
    if (!raw_ || restored_ || modeFd_ != keyboardFd_) return;
    keyboardModes_ = true;
    on = std::string(pasteMarksOn) + keypadTransmit_;
  }
  write(on);
}

bool Terminal::takeOver() {
  if (!enterRawMode()) return false;
  if (heard_ && !ending_.load()) heard_->hold();
  enterKeyboardModes();
  return true;
}

void Terminal::holdForSound(const HeardSchedule& schedule) {
  if (screenFd_ < 0 || ending_.load()) return;
  heard_ = std::make_unique<HeardWriter>(
      schedule, [this](std::string_view bytes) { writeNow(bytes); }, time_);
}

void Terminal::endHolding() { heard_.reset(); }

void Terminal::restoreMode() {
  // What was held goes out before the hand-back's own bytes.
  if (heard_) heard_->release(true);
  std::lock_guard lock(modeMutex_);
  if (!raw_ || restored_) return;
  restored_ = true;
  if (keyboardModes_) {
    keyboardModes_ = false;
    write(keypadLocal_ + std::string(pasteMarksOff));
  }
  // TCSANOW: waiting for the output to drain would wait for ever on a
  // terminal that does not read; what was written is already processed.
  retryOnInterrupt([&] { return ::tcsetattr(modeFd_, TCSANOW, &saved_); });
}

std::optional<std::uint8_t> Terminal::suspendCharacter() const {
  if (!raw_ || modeFd_ < 0 || modeFd_ != keyboardFd_) return std::nullopt;
  if ((saved_.c_lflag & ISIG) == 0) return std::nullopt;
  const cc_t c = saved_.c_cc[VSUSP];
  if (c == _POSIX_VDISABLE) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

std::optional<TerminalSize> Terminal::size() const {
  if (screenFd_ < 0) return std::nullopt;
  winsize ws{};
  if (::ioctl(screenFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  return TerminalSize{ws.ws_col, ws.ws_row};
}

namespace {

std::string sizeRequest(const TerminalSize& size) {
  return "\x1b[8;" + std::to_string(size.rows) + ";" + std::to_string(size.columns) + "t";
}

}  // namespace

bool Terminal::requestMinimumSize() {
  std::optional<TerminalSize> now = size();
  if (!now || (now->columns >= 80 && now->rows >= 24)) return false;
  sizeBeforeAsking_ = *now;
  sizeAsked_ = {std::max(now->columns, 80), std::max(now->rows, 25)};
  write(sizeRequest(sizeAsked_));
  return true;
}

void Terminal::restoreRequestedSize() {
  if (sizeAsked_.columns == 0) return;
  const std::optional<TerminalSize> now = size();
  const TerminalSize asked = std::exchange(sizeAsked_, TerminalSize{});
  if (!now || now->columns != asked.columns || now->rows != asked.rows) return;
  write(sizeRequest(sizeBeforeAsking_));
}

void Terminal::beginEnding() {
  ending_.store(true);
  if (heard_) heard_->release(true);
}

void Terminal::write(std::string_view bytes) {
  if (heard_) {
    heard_->write(bytes);
  } else {
    writeNow(bytes);
  }
}

void Terminal::writeNow(std::string_view bytes) {
  if (screenFd_ < 0 || gone_) return;
  using Clock = SteadyTime::Clock;
  // A write begun once the end has begun waits for the terminal a bounded
  // time; one begun before (stale by now) gives up as soon as it waits.
  const bool endingWrite = ending_.load();
  const Clock::time_point giveUpAt = time_.now() + endingWriteWait;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = retryOnInterrupt([&] { return ::write(screenFd_, p, left); });
    if (n >= 0) {
      p += n;
      left -= static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (endingWrite ? time_.now() >= giveUpAt : ending_.load()) return;
      pollfd wait{screenFd_, POLLOUT, 0};
      time_.pollFor({&wait, 1}, std::chrono::milliseconds(100));
      continue;
    }
    if (errno == EIO || errno == ENXIO) {
      // The terminal was closed under the program: end as on a hang-up.
      if (!gone_.exchange(true)) ::kill(::getpid(), SIGHUP);
    }
    return;
  }
}

}  // namespace vorna
