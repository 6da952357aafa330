#include "platform/system/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/terminal/terminal.h"

namespace vorna {
namespace {

// Runs body in a child process (signal masks and dispositions stay out of
// the test runner) and returns its wait status.
template <typename Body>
int inChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Exit codes of the children below.
constexpr int notResized = 10, notInterrupted = 11, terminatingNotRun = 12, survived = 13;

TEST(SignalThread, TakesEachSignalOnItsOwnThread) {
  int status = inChild([] {
    blockAsyncSignals();
    std::atomic<int> resized{0}, interrupted{0};
    std::atomic<bool> wrongThread{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    SignalThread thread(SignalActions{
        [&] {
          if (std::this_thread::get_id() == mainThread) wrongThread = true;
          ++resized;
        },
        [&] { ++interrupted; },
        [&](int sig) {
          // The orderly end runs before the process dies; exit status 0
          // here would mean the signal did not end the process.
          if (sig != SIGTERM || resized == 0 || interrupted == 0) ::_exit(terminatingNotRun);
        },
        nullptr,
        nullptr,
    });
    auto waitFor = [](std::atomic<int>& counter) {
      for (int i = 0; i < 1000 && counter == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    ::kill(::getpid(), SIGWINCH);
    waitFor(resized);
    if (resized == 0 || wrongThread) ::_exit(notResized);
    ::kill(::getpid(), SIGINT);
    waitFor(interrupted);
    if (interrupted == 0) ::_exit(notInterrupted);
    ::kill(::getpid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ::_exit(survived);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(SignalThread, HangUpAndQuitEndTheProcessByTheSameSignal) {
  for (int sig : {SIGHUP, SIGQUIT}) {
    int status = inChild([sig] {
      // No core file for SIGQUIT.
      struct rlimit none {
        0, 0
      };
      ::setrlimit(RLIMIT_CORE, &none);
      blockAsyncSignals();
      std::atomic<bool> ran{false};
      SignalThread thread(SignalActions{nullptr, nullptr, [&](int) { ran = true; }, nullptr, nullptr});
      ::kill(::getpid(), sig);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      ::_exit(ran ? survived : terminatingNotRun);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ": exit code "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), sig);
  }
}

TEST(SignalThread, StopsPromptlyWithoutASignal) {
  int status = inChild([] {
    blockAsyncSignals();
    SignalThread thread(SignalActions{});
    thread.stop();
    thread.stop();  // a second stop does nothing
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// How a child of its own process group ended: stops are seen, and a child
// that neither ends nor stops within 20 s (a hang guard) is killed.
struct JobEnd {
  bool ended = false;    // exited or killed by a signal (status valid)
  bool stopped = false;  // stopped by a signal instead (then killed)
  int status = 0;
};

// Runs body in a child in a process group of its own, below this process in
// the same session, as a shell runs a job: SIGTSTP really stops it.
template <typename Body>
JobEnd asJob(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::signal(SIGTSTP, SIG_DFL);  // even where the runner was started with it ignored
    body();
    ::_exit(0);
  }
  ::setpgid(pid, pid);
  JobEnd end;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (r == pid && WIFSTOPPED(status)) {
      end.stopped = true;
      break;
    }
    if (r == pid) {
      end.ended = true;
      end.status = status;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::kill(pid, SIGCONT);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

// Whether sig waits in this process's set of pending signals: sent to the
// process and not yet taken by the signal thread.
bool signalPending(int sig) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
  }
  return false;
}

// Exit codes of the job-control children.
constexpr int overlapped = 14, continuedTwice = 15, notContinued = 16;

TEST(SignalThread, AHandBackThatNeverReturnsKeepsNoEndingSignalWaiting) {
  // As at a terminal that does not read: the hand-back waits for good.
  const JobEnd end = asJob([] {
    blockAsyncSignals();
    std::mutex never;
    never.lock();
    std::atomic<bool> handingBack{false};
    SignalThread thread(SignalActions{nullptr, nullptr, nullptr,
                                      [&] {
                                        handingBack = true;
                                        std::lock_guard wait(never);
                                      },
                                      nullptr});
    ::kill(::getpid(), SIGTSTP);
    // The ending signal comes while the hand-back is held.
    for (int i = 0; i < 1000 && !handingBack; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(::getpid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ::_exit(survived);
  });
  ASSERT_TRUE(end.ended) << (end.stopped ? "stopped before the hand-back" : "neither ended nor stopped");
  ASSERT_TRUE(WIFSIGNALED(end.status)) << "exit code " << WEXITSTATUS(end.status);
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

TEST(SignalThread, AContinueBeforeTheHandBackIsDoneDropsTheStopAndTakesTheTerminalOnceAfterIt) {
  const JobEnd end = asJob([] {
    blockAsyncSignals();
    std::atomic<bool> handingBack{false}, handedBack{false}, letHandBackEnd{false};
    std::atomic<int> continues{0};
    SignalThread thread(SignalActions{
        nullptr,
        nullptr,
        nullptr,
        [&] {
          handingBack = true;
          for (int i = 0; i < 10000 && !letHandBackEnd; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          handedBack = true;
        },
        [&] {
          if (!handedBack) ::_exit(overlapped);
          ++continues;
        },
    });
    ::kill(::getpid(), SIGTSTP);
    for (int i = 0; i < 1000 && !handingBack; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The hand-back ends once the signal thread has taken the continue.
    ::kill(::getpid(), SIGCONT);
    for (int i = 0; i < 10000 && signalPending(SIGCONT); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    letHandBackEnd = true;
    for (int i = 0; i < 500 && continues == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A stop taken now would show as one to the parent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    thread.stop();
    if (continues == 0) ::_exit(notContinued);
    if (continues > 1) ::_exit(continuedTwice);
  });
  ASSERT_TRUE(end.ended) << (end.stopped ? "stopped although continued" : "neither ended nor stopped");
  ASSERT_TRUE(WIFEXITED(end.status)) << "signal " << WTERMSIG(end.status);
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

TEST(SignalThread, StopsOnlyOnceHandedBackAndTakesTheTerminalAgainAfterTheContinue) {
  int events[2];
  ASSERT_EQ(::pipe(events), 0);
  // The child writes 'h' when the hand-back is done and 'c' when it has
  // taken the terminal again; the parent continues it once it has stopped.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::signal(SIGTSTP, SIG_DFL);
    ::close(events[0]);
    blockAsyncSignals();
    std::atomic<bool> continued{false};
    SignalThread thread(SignalActions{
        nullptr,
        nullptr,
        nullptr,
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          (void)!::write(events[1], "h", 1);
        },
        [&] {
          (void)!::write(events[1], "c", 1);
          continued = true;
        },
    });
    ::kill(::getpid(), SIGTSTP);
    for (int i = 0; i < 1000 && !continued; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::_exit(continued ? 0 : notContinued);
  }
  ::setpgid(pid, pid);
  ::close(events[1]);
  int status = 0;
  pid_t r = -1;
  do {
    r = ::waitpid(pid, &status, WUNTRACED);
  } while (r < 0 && errno == EINTR);
  ASSERT_EQ(r, pid);
  const bool stopped = WIFSTOPPED(status);
  char seen[2] = {};
  pollfd p{events[0], POLLIN, 0};
  const bool handedBack = ::poll(&p, 1, 0) == 1 && ::read(events[0], seen, 1) == 1;
  ::kill(pid, SIGCONT);
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  const bool tookAgain = ::read(events[0], seen + 1, 1) == 1;
  ::close(events[0]);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(handedBack && seen[0] == 'h') << "stopped before the hand-back was done";
  EXPECT_TRUE(tookAgain && seen[1] == 'c');
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A fatal signal in a program that holds a terminal in raw mode: the
// handler writes the restore bytes, puts the mode back, and the process
// still dies by the signal.
TEST(FatalSignals, RestoreTheTerminalThenDieByTheSignal) {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios original{};
    ASSERT_EQ(::tcgetattr(slave, &original), 0);
    int status = inChild([&] {
      struct rlimit none {
        0, 0
      };
      ::setrlimit(RLIMIT_CORE, &none);
      Terminal terminal(slave, false, slave);
      if (!terminal.enterRawMode()) ::_exit(20);
      installFatalSignalHandlers(slave, "\x1b[0m<restored>", slave, terminal.savedMode());
      ::raise(sig);
      ::_exit(survived);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, original.c_lflag) << "signal " << sig;
    EXPECT_EQ(after.c_iflag, original.c_iflag) << "signal " << sig;
    EXPECT_EQ(after.c_oflag, original.c_oflag) << "signal " << sig;
    std::string written;
    char buffer[256];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 200) > 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      written.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(written, "\x1b[0m<restored>") << "signal " << sig;
    ::close(master);
    ::close(slave);
  }
}

}  // namespace
}  // namespace vorna
