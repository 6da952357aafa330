#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/fd_io.h"

namespace vorna {

namespace {

sigset_t asyncSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) sigaddset(&set, s);
  return set;
}

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The fatal handler's state: filled before the handlers are installed,
// read only by the handler.
struct FatalRestore {
  int screenFd = -1;
  char bytes[256] = {};
  std::size_t length = 0;
  int keyboardFd = -1;
  termios mode{};
  bool haveMode = false;
};
FatalRestore fatalRestore;

void fatalHandler(int signal) {
  // Async-signal-safe calls only: write, tcsetattr, raise.
  int savedErrno = errno;
  if (fatalRestore.screenFd >= 0 && fatalRestore.length > 0) {
    ssize_t ignored = ::write(fatalRestore.screenFd, fatalRestore.bytes, fatalRestore.length);
    (void)ignored;
  }
  if (fatalRestore.haveMode) ::tcsetattr(fatalRestore.keyboardFd, TCSANOW, &fatalRestore.mode);
  errno = savedErrno;
  // SA_RESETHAND has put the default action back: the signal, pending until
  // this handler returns (or taken again by the faulting instruction), ends
  // the process the way it would have without the handler.
  ::raise(signal);
}

// Ends the process by `signal` from the signal thread.
[[noreturn]] void dieBy(int signal) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  // Sent to this thread alone, where it is now unblocked; the default
  // action ends the whole process.
  ::pthread_kill(::pthread_self(), signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  // Not reached; should the signal not end the process, end it anyway.
  ::_exit(128 + signal);
}

}  // namespace

void blockAsyncSignals() {
  sigset_t set = asyncSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalThread::SignalThread(SignalActions actions) : actions_(std::move(actions)) {
  sigset_t set = asyncSignals();
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (signalFd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(signalFd_);
    throw std::system_error(e, std::generic_category(), "pipe2");
  }
  thread_ = std::thread([this] { run(); });
}

SignalThread::~SignalThread() {
  stop();
  if (signalFd_ >= 0) ::close(signalFd_);
  for (int fd : stopPipe_)
    if (fd >= 0) ::close(fd);
}

void SignalThread::stop() {
  if (!thread_.joinable()) return;
  writeAll(stopPipe_[1], std::string_view("\0", 1));
  thread_.join();
}

void SignalThread::run() {
  pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  for (;;) {
    if (retryOnInterrupt([&] { return ::poll(fds, 2, -1); }) < 0) return;
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    signalfd_siginfo info{};
    ssize_t n = ::read(signalFd_, &info, sizeof info);
    if (n != static_cast<ssize_t>(sizeof info)) continue;
    int signal = static_cast<int>(info.ssi_signo);
    switch (signal) {
      case SIGWINCH:
        if (actions_.resized) actions_.resized();
        break;
      case SIGINT:
        if (actions_.interrupted) actions_.interrupted();
        break;
      case SIGTERM:
      case SIGHUP:
      case SIGQUIT:
        if (actions_.terminating) actions_.terminating(signal);
        dieBy(signal);
      default:
        break;
    }
  }
}

void installFatalSignalHandlers(int screenFd, std::string_view restoreBytes, int keyboardFd,
                                const termios* savedMode) {
  fatalRestore.screenFd = screenFd;
  fatalRestore.length = std::min(restoreBytes.size(), sizeof fatalRestore.bytes - 1);
  std::memcpy(fatalRestore.bytes, restoreBytes.data(), fatalRestore.length);
  fatalRestore.keyboardFd = keyboardFd;
  fatalRestore.haveMode = keyboardFd >= 0 && savedMode != nullptr;
  if (fatalRestore.haveMode) fatalRestore.mode = *savedMode;
  struct sigaction action{};
  action.sa_handler = &fatalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int s : fatalSignals) ::sigaction(s, &action, nullptr);
}

void removeFatalSignalHandlers() {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s : fatalSignals) ::sigaction(s, &dfl, nullptr);
}

}  // namespace vorna
