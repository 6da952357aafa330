#include "platform/signals.h"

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
#include <string>
#include <thread>

#include "platform/terminal.h"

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
      struct rlimit none{0, 0};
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
      struct rlimit none{0, 0};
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
