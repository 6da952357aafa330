#include "support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vorna::test {

namespace {

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string nameOf(const std::string& assignment) {
  auto eq = assignment.find('=');
  return eq == std::string::npos ? assignment : assignment.substr(0, eq);
}

// Writes all of bytes to fd, retrying on EINTR and short writes; gives up
// quietly once the other side is gone.
void writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

struct PtyTerminal::Impl {
  Options options;
  int master = -1;
  // The slave side stays open here as well, so the terminal (and its mode)
  // outlives the program and can be inspected after it ends.
  int slave = -1;
  pid_t child = -1;
  termios initial{};
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  bool cursorVisible = true;
  std::string output;
  std::optional<ExitResult> exit;

  static void outputCallback(const char* s, std::size_t len, void* user) {
    // The emulator's answers to queries (cursor position, device
    // attributes) go back to the program as terminal input.
    auto* self = static_cast<Impl*>(user);
    if (self->master >= 0) writeAll(self->master, s, len);
  }

  static int setTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = val->boolean != 0;
    return 1;
  }

  void start();
  void reap(bool block);
  // Reads what the program wrote, for at most `wait` when nothing is there.
  void pump(std::chrono::milliseconds wait);
  VTermScreenCell rawCell(int row, int column) const;
};

void PtyTerminal::Impl::start() {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::tcgetattr(slave, &initial);
  // Neither side leaks into the programs of other terminals a test runs;
  // the child's own copies (dup2 onto 0, 1, 2) stay open across exec.
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  vt = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, &Impl::outputCallback, this);
  state = vterm_obtain_state(vt);
  screen = vterm_obtain_screen(vt);
  static const VTermScreenCallbacks callbacks = {
      nullptr, nullptr, nullptr, &Impl::setTermProp, nullptr, nullptr, nullptr, nullptr,
  };
  vterm_screen_set_callbacks(screen, &callbacks, this);
  vterm_screen_reset(screen, 1);

  // Everything the child needs is prepared before fork.
  std::vector<std::string> env;
  std::vector<std::string> given = options.environment;
  auto isGiven = [&](const std::string& name) {
    for (const auto& g : given)
      if (nameOf(g) == name) return true;
    return false;
  };
  if (!isGiven("VORNA_UNIT_US")) given.push_back("VORNA_UNIT_US=0");
  if (!isGiven("VORNA_AUDIO")) given.push_back("VORNA_AUDIO=null");
  if (!isGiven("TERM")) given.push_back("TERM=xterm-256color");
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    if (nameOf(entry) == "COLORTERM") continue;
    if (!isGiven(nameOf(entry))) env.push_back(entry);
  }
  env.insert(env.end(), given.begin(), given.end());
  // A wrapper such as faketime preloads its library ahead of a sanitizer's
  // runtime; let a sanitized build run behind it anyway.
  bool asanOptions = false;
  for (auto& e : env) {
    if (nameOf(e) == "ASAN_OPTIONS") {
      e += ":verify_asan_link_order=0";
      asanOptions = true;
    }
  }
  if (!asanOptions) env.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = options.wrapper;
  args.emplace_back(VORNA_BINARY);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string stdinPath = options.stdinFile.value_or("");
  std::string stdoutPath = options.stdoutFile.value_or("");
  bool redirectIn = options.stdinFile.has_value();
  bool redirectOut = options.stdoutFile.has_value();

  child = ::fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    if (redirectIn) {
      int fd = ::open(stdinPath.c_str(), O_RDONLY);
      if (fd < 0) ::_exit(126);
      ::dup2(fd, 0);
      ::close(fd);
    }
    if (redirectOut) {
      int fd = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) ::_exit(126);
      ::dup2(fd, 1);
      ::close(fd);
    }
    if (slave > 2) ::close(slave);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

void PtyTerminal::Impl::reap(bool block) {
  if (exit || child <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(child, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != child) return;
  ExitResult result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  exit = result;
}

void PtyTerminal::Impl::pump(std::chrono::milliseconds wait) {
  pollfd p{master, POLLIN, 0};
  int timeout = static_cast<int>(wait.count());
  char buffer[8192];
  for (;;) {
    int ready = ::poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) break;
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
    vterm_input_write(vt, buffer, static_cast<std::size_t>(n));
    timeout = 0;  // take whatever else is there, then return
  }
  vterm_screen_flush_damage(screen);
}

VTermScreenCell PtyTerminal::Impl::rawCell(int row, int column) const {
  VTermScreenCell c{};
  VTermPos pos{row - 1, column - 1};
  if (row < 1 || row > options.rows || column < 1 || column > options.columns) return c;
  vterm_screen_get_cell(screen, pos, &c);
  return c;
}

PtyTerminal::PtyTerminal(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->start();
}

PtyTerminal::PtyTerminal() : PtyTerminal(Options{}) {}

PtyTerminal::~PtyTerminal() {
  impl_->reap(false);
  if (!impl_->exit && impl_->child > 0) {
    ::kill(impl_->child, SIGKILL);
    impl_->reap(true);
  }
  if (impl_->master >= 0) ::close(impl_->master);
  if (impl_->slave >= 0) ::close(impl_->slave);
  if (impl_->vt != nullptr) vterm_free(impl_->vt);
}

void PtyTerminal::type(std::string_view bytes) {
  // The program's output is read while keys are written, so that neither
  // side can fill its buffer and wait for the other.
  impl_->pump(std::chrono::milliseconds(0));
  while (!bytes.empty()) {
    ssize_t n = ::write(impl_->master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN) return;
    impl_->reap(false);
    if (impl_->exit) return;  // nobody left to read the keys
    impl_->pump(std::chrono::milliseconds(10));
  }
}

bool PtyTerminal::waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    impl_->pump(std::chrono::milliseconds(0));
    if (cond()) return true;
    if (impl_->exit) {
      // The program has ended: once its last output is read, nothing more
      // can change.
      impl_->pump(std::chrono::milliseconds(20));
      return cond();
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    impl_->pump(std::chrono::milliseconds(10));
    impl_->reap(false);
  }
}

bool PtyTerminal::waitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor([&] { return rowText(row).find(text) != std::string::npos; }, timeout);
}

std::string PtyTerminal::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= impl_->options.columns;) {
    VTermScreenCell c = impl_->rawCell(row, column);
    if (c.chars[0] == 0 || c.chars[0] == static_cast<std::uint32_t>(-1)) {
      text += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(text, c.chars[i]);
    }
    column += c.width >= 2 ? c.width : 1;
  }
  auto end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

TerminalCell PtyTerminal::cell(int row, int column) const {
  TerminalCell result;
  VTermScreenCell c = impl_->rawCell(row, column);
  bool rightHalf = false;
  if (column > 1) {
    VTermScreenCell left = impl_->rawCell(row, column - 1);
    rightHalf = left.width == 2;
  }
  if (rightHalf) {
    result.text = "";
    result.width = 1;
  } else {
    if (c.chars[0] == 0 || c.chars[0] == static_cast<std::uint32_t>(-1)) {
      result.text = " ";
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(result.text, c.chars[i]);
    }
    result.width = c.width >= 2 ? 2 : 1;
  }
  result.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && !c.attrs.reverse;
  VTermColor fg = c.fg;
  VTermColor bg = c.bg;
  vterm_state_convert_color_to_rgb(impl_->state, &fg);
  vterm_state_convert_color_to_rgb(impl_->state, &bg);
  if (c.attrs.reverse) std::swap(fg, bg);  // shown as the user sees it
  result.foreground = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  result.background = {bg.rgb.red, bg.rgb.green, bg.rgb.blue};
  return result;
}

int PtyTerminal::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row + 1;
}

int PtyTerminal::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col + 1;
}

bool PtyTerminal::cursorVisible() const { return impl_->cursorVisible; }

Rgb PtyTerminal::paletteColour(int index) const {
  VTermColor c;
  vterm_state_get_palette_color(impl_->state, index, &c);
  vterm_state_convert_color_to_rgb(impl_->state, &c);
  return {c.rgb.red, c.rgb.green, c.rgb.blue};
}

termios PtyTerminal::currentMode() const {
  termios mode{};
  ::tcgetattr(impl_->slave, &mode);
  return mode;
}

const termios& PtyTerminal::initialMode() const { return impl_->initial; }

void PtyTerminal::resize(int rows, int columns) {
  impl_->pump(std::chrono::milliseconds(0));
  impl_->options.rows = rows;
  impl_->options.columns = columns;
  vterm_set_size(impl_->vt, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(impl_->master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtyTerminal::sendSignal(int signal) {
  impl_->reap(false);
  if (!impl_->exit && impl_->child > 0) ::kill(impl_->child, signal);
}

pid_t PtyTerminal::pid() const { return impl_->child; }

std::optional<ExitResult> PtyTerminal::waitExit(std::chrono::milliseconds timeout) {
  waitFor([&] {
    impl_->reap(false);
    return impl_->exit.has_value();
  }, timeout);
  impl_->pump(std::chrono::milliseconds(20));
  return impl_->exit;
}

const std::string& PtyTerminal::output() const { return impl_->output; }

std::string PtyTerminal::dump() const {
  std::string text;
  for (int row = 1; row <= impl_->options.rows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    text += label;
    text += rowText(row);
    text += '\n';
  }
  text += "cursor (" + std::to_string(cursorRow()) + ", " + std::to_string(cursorColumn()) + ")" +
          (cursorVisible() ? " shown" : " hidden") + "\n";
  return text;
}

bool sameMode(const termios& a, const termios& b) {
  // The bits a raw mode changes (cfmakeraw's set), and the read timing.
  constexpr tcflag_t iflags = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
  constexpr tcflag_t oflags = OPOST | ONLCR;
  constexpr tcflag_t lflags = ECHO | ECHONL | ICANON | ISIG | IEXTEN | ECHOE | ECHOK;
  constexpr tcflag_t cflags = CSIZE | PARENB;
  return (a.c_iflag & iflags) == (b.c_iflag & iflags) && (a.c_oflag & oflags) == (b.c_oflag & oflags) &&
         (a.c_lflag & lflags) == (b.c_lflag & lflags) && (a.c_cflag & cflags) == (b.c_cflag & cflags) &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] &&
         a.c_cc[VINTR] == b.c_cc[VINTR] && a.c_cc[VSUSP] == b.c_cc[VSUSP];
}

}  // namespace vorna::test
