#include "platform/system/signals.h"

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
#include <utility>

#include "platform/system/fd_io.h"

namespace vorna {

namespace {

// Every signal whose default action ends the process and that no fault
// raises: the real-time ones are added below.
constexpr int endingSignalList[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

bool ignoredAtStart(int signal) {
  struct sigaction now {};
  return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// The signals the signal thread takes, fixed by blockAsyncSignals. One
// that the program was started with ignored (nohup's SIGHUP, a shell
// without job control's SIGTSTP) stays ignored.
sigset_t takenSignals;
bool takenSignalsSet = false;

sigset_t asyncSignals() {
  if (takenSignalsSet) return takenSignals;
  sigset_t set;
  sigemptyset(&set);
  auto take = [&](int signal) {
    if (!ignoredAtStart(signal)) sigaddset(&set, signal);
  };
  for (int s : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT}) take(s);
  for (int s : endingSignalList) take(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take(s);
  takenSignals = set;
  takenSignalsSet = true;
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

// Takes the default action of `signal` on the signal thread: sent to this
// thread alone and then unblocked here, so the action (the end of the
// process, or its stop) happens at once.
void defaultActionOf(int signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_kill(::pthread_self(), signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::pthread_sigmask(SIG_BLOCK, &one, nullptr);
}

// Ends the process by `signal` from the signal thread.
[[noreturn]] void dieBy(int signal) {
  defaultActionOf(signal);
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
  // Neither end of the hand-back pipe waits: the job-control thread never
  // waits for the signal thread, which reads whatever is there.
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0 || ::pipe2(handedBackPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    int e = errno;
    for (int fd : {signalFd_, stopPipe_[0], stopPipe_[1]})
      if (fd >= 0) ::close(fd);
    throw std::system_error(e, std::generic_category(), "pipe2");
  }
  job_ = std::make_unique<CoalescedCall>([this] { doJob(); });
  thread_ = std::thread([this] { run(); });
}

SignalThread::~SignalThread() {
  stop();
  if (signalFd_ >= 0) ::close(signalFd_);
  for (int fd : {stopPipe_[0], stopPipe_[1], handedBackPipe_[0], handedBackPipe_[1]})
    if (fd >= 0) ::close(fd);
}

void SignalThread::stop() {
  if (thread_.joinable()) {
    writeAll(stopPipe_[1], std::string_view("\0", 1));
    thread_.join();
  }
  if (job_) job_->stop();
}

void SignalThread::run() {
  pollfd fds[3] = {{signalFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}, {handedBackPipe_[0], POLLIN, 0}};
  for (;;) {
    if (retryOnInterrupt([&] { return ::poll(fds, 3, -1); }) < 0) return;
    if (fds[1].revents != 0) return;
    // Signals first: a continue or an ending signal that has come is taken
    // before a stop still owed.
    if ((fds[0].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      ssize_t n = ::read(signalFd_, &info, sizeof info);
      if (n == static_cast<ssize_t>(sizeof info)) take(static_cast<int>(info.ssi_signo));
      continue;
    }
    if ((fds[2].revents & POLLIN) != 0) {
      std::uint64_t suspension = 0;
      while (::read(handedBackPipe_[0], &suspension, sizeof suspension) == static_cast<ssize_t>(sizeof suspension)) {
        handedBack(suspension);
      }
    }
  }
}

void SignalThread::take(int signal) {
  if (signal == SIGWINCH) {
    if (actions_.resized) actions_.resized();
  } else if (signal == SIGINT) {
    if (actions_.interrupted) actions_.interrupted();
  } else if (signal == SIGTSTP) {
    // The stop waits for the hand-back, which a terminal that does not
    // read may hold: meanwhile this thread goes on taking signals.
    owedStop_ = ++suspensions_;
    askJob(owedStop_, false);
  } else if (signal == SIGCONT) {
    // A stop still owed is dropped, as a continue drops a pending stop.
    owedStop_ = 0;
    askJob(0, true);
  } else {
    if (actions_.terminating) actions_.terminating(signal);
    dieBy(signal);
  }
}

void SignalThread::askJob(std::uint64_t suspendFor, bool continueWanted) {
  {
    std::lock_guard lock(jobMutex_);
    suspendFor_ = suspendFor;
    continueWanted_ = continueWanted;
  }
  job_->request();
}

void SignalThread::handedBack(std::uint64_t suspension) {
  // The hand-back of an earlier SIGTSTP, since continued: no stop.
  if (suspension == 0 || suspension != owedStop_) return;
  owedStop_ = 0;
  defaultActionOf(SIGTSTP);  // stopped here until continued
  // An orphaned process group is not stopped (nobody could continue it):
  // no SIGCONT follows, so the program runs on at once.
  sigset_t pending;
  ::sigpending(&pending);
  if (sigismember(&pending, SIGCONT) != 1) askJob(0, true);
}

void SignalThread::doJob() {
  std::uint64_t suspendFor = 0;
  bool continueWanted = false;
  {
    std::lock_guard lock(jobMutex_);
    suspendFor = std::exchange(suspendFor_, 0);
    continueWanted = std::exchange(continueWanted_, false);
  }
  if (suspendFor != 0) {
    if (actions_.suspending) actions_.suspending();
    // Eight bytes go into a pipe whole; should it ever be full, the signal
    // thread has stopped reading and no stop is owed any more.
    ssize_t ignored = ::write(handedBackPipe_[1], &suspendFor, sizeof suspendFor);
    (void)ignored;
  }
  if (continueWanted && actions_.continued) actions_.continued();
}

void installFatalSignalHandlers(int screenFd, std::string_view restoreBytes, int keyboardFd, const termios* savedMode) {
  fatalRestore.screenFd = screenFd;
  fatalRestore.length = std::min(restoreBytes.size(), sizeof fatalRestore.bytes - 1);
  std::memcpy(fatalRestore.bytes, restoreBytes.data(), fatalRestore.length);
  fatalRestore.keyboardFd = keyboardFd;
  fatalRestore.haveMode = keyboardFd >= 0 && savedMode != nullptr;
  if (fatalRestore.haveMode) fatalRestore.mode = *savedMode;
  struct sigaction action {};
  action.sa_handler = &fatalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int s : fatalSignals) ::sigaction(s, &action, nullptr);
}

void removeFatalSignalHandlers() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s : fatalSignals) ::sigaction(s, &dfl, nullptr);
}

}  // namespace vorna
