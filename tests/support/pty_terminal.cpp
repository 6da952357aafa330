#include "support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "runtime/gcc_false_warnings.h"

extern char** environ;

namespace vorna::test {

namespace {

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
  std::unique_ptr<VTermView> view;
  bool stalled = false;
  // Under jobControl, the program below the waiting parent `child`.
  pid_t program = -1;
  std::string output;
  std::optional<ExitResult> exit;

  void start();
  void reap(bool block);
  // Reads what the program wrote, for at most `wait` when nothing is there.
  void pump(std::chrono::milliseconds wait);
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

  view = std::make_unique<VTermView>(options.rows, options.columns);
  // The emulator's answers to queries go back to the program as terminal
  // input.
  view->onReply([this](std::string_view reply) {
    if (master >= 0) writeAll(master, reply.data(), reply.size());
  });
  // The background question, which libvterm does not answer itself.
  if (options.background) view->answerBackground(*options.background);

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
    const std::string name = nameOf(entry);
    if (name == "COLORTERM" || name == "COLORFGBG" || name == "LC_ALL" || name == "LC_CTYPE" || name == "LANG")
      continue;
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
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string stdinPath = options.stdinFile.value_or("");
  std::string stdoutPath = options.stdoutFile.value_or("");
  bool redirectIn = options.stdinFile.has_value();
  bool redirectOut = options.stdoutFile.has_value();
  const bool jobControl = options.jobControl;
  int pidPipe[2] = {-1, -1};
  if (jobControl && ::pipe2(pidPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");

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
    // Under job control the slave stays open here for tcsetpgrp; it is
    // close-on-exec, so the program does not inherit it.
    if (slave > 2 && !jobControl) ::close(slave);
    if (jobControl) {
      const pid_t job = ::fork();
      if (job < 0) ::_exit(127);
      if (job == 0) {
        ::setpgid(0, 0);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
      }
      // The shell's part: the job in its own group, in the foreground.
      ::setpgid(job, job);
      ::signal(SIGTTOU, SIG_IGN);
      ::tcsetpgrp(slave, job);
      ssize_t told = ::write(pidPipe[1], &job, sizeof job);
      (void)told;
      int status = 0;
      while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
      // Ends by the job's signal, without a core file of its own.
      const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
      struct rlimit noCore {
        0, 0
      };
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::signal(sig, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
      ::kill(::getpid(), sig);
      ::_exit(128 + sig);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  program = child;
  if (jobControl) {
    ::close(pidPipe[1]);
    pid_t job = -1;
    ssize_t n;
    do {
      n = ::read(pidPipe[0], &job, sizeof job);
    } while (n < 0 && errno == EINTR);
    ::close(pidPipe[0]);
    if (n != static_cast<ssize_t>(sizeof job)) throw std::runtime_error("the job's parent did not start it");
    program = job;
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
  if (stalled) {
    // Nothing is read: the pause ends early only when the program ends.
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd p{exited, POLLIN, 0};
    ::poll(&p, exited >= 0 ? 1 : 0, static_cast<int>(wait.count()));
    if (exited >= 0) ::close(exited);
    return;
  }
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
    view->feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    timeout = 0;  // take whatever else is there, then return
  }
}

PtyTerminal::PtyTerminal(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->start();
}

PtyTerminal::PtyTerminal() : PtyTerminal(Options{}) {}

PtyTerminal::~PtyTerminal() {
  impl_->reap(false);
  if (!impl_->exit && impl_->child > 0) {
    if (impl_->program != impl_->child) ::kill(impl_->program, SIGKILL);
    ::kill(impl_->child, SIGKILL);
    impl_->reap(true);
  }
  if (impl_->master >= 0) ::close(impl_->master);
  if (impl_->slave >= 0) ::close(impl_->slave);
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
    const ViewCell c = impl_->view->cell(row, column);
    text += c.text.empty() ? std::string(" ") : c.text;
    column += c.width >= 2 ? c.width : 1;
  }
  auto end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// GCC 12 falsely reports -Wrestrict for the short literals assigned to the text at -O3.
VORNA_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
TerminalCell PtyTerminal::cell(int row, int column) const {
  TerminalCell result;
  const ViewCell c = impl_->view->cell(row, column);
  const bool rightHalf = column > 1 && impl_->view->cell(row, column - 1).width == 2;
  if (rightHalf) {
    result.text = "";
    result.width = 1;
  } else {
    result.text = c.text.empty() ? std::string(" ") : c.text;
    result.width = c.width >= 2 ? 2 : 1;
  }
  result.defaultForeground = c.defaultForeground && !c.reverse;
  result.defaultBackground = c.defaultBackground && !c.reverse;
  // Shown as the user sees it.
  result.foreground = c.reverse ? c.background : c.foreground;
  result.background = c.reverse ? c.foreground : c.background;
  return result;
}
VORNA_GCC_FALSE_WARNING_END

int PtyTerminal::cursorRow() const { return impl_->view->cursorRow(); }

int PtyTerminal::cursorColumn() const { return impl_->view->cursorColumn(); }

bool PtyTerminal::cursorVisible() const { return impl_->view->cursorVisible(); }

Rgb PtyTerminal::paletteColour(int index) const { return impl_->view->paletteColour(index); }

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
  impl_->view->resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(impl_->master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtyTerminal::sendSignal(int signal) {
  impl_->reap(false);
  if (!impl_->exit && impl_->program > 0) ::kill(impl_->program, signal);
}

pid_t PtyTerminal::pid() const { return impl_->program; }

bool PtyTerminal::stopped() const {
  std::ifstream in("/proc/" + std::to_string(impl_->program) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

void PtyTerminal::writeAsAnotherProgram(std::string_view bytes) { writeAll(impl_->slave, bytes.data(), bytes.size()); }

void PtyTerminal::setMode(const termios& mode) { ::tcsetattr(impl_->slave, TCSANOW, &mode); }

void PtyTerminal::stallOutput(bool stalled) { impl_->stalled = stalled; }

std::optional<ExitResult> PtyTerminal::waitExit(std::chrono::milliseconds timeout) {
  waitFor(
      [&] {
        impl_->reap(false);
        return impl_->exit.has_value();
      },
      timeout);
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
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR] &&
         a.c_cc[VSUSP] == b.c_cc[VSUSP];
}

}  // namespace vorna::test
