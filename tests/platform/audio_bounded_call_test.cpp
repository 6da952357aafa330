#include "platform/audio/audio_bounded_call.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/faked_clock.h"
#include "support/virtual_time.h"

extern char** environ;

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::patience;

constexpr std::chrono::milliseconds limit = 2s;

// What a device call opens and its caller must close.
struct Handle {
  int id = 0;
};

// A call held until the test lets it return, and where a handle it returns
// after its caller gave up went.
struct HeldCall {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<int> closed;
};

TEST(BoundedCall, ACallThatReturnsInTimeGivesItsResultWithoutWaitingOutTheLimit) {
  test::VirtualSteadyTime time;
  const auto start = time.now();
  bool closedLate = false;
  const std::optional<Handle> opened = callWithin(
      time, limit, [] { return Handle{7}; }, [&](Handle&) { closedLate = true; });
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->id, 7);
  EXPECT_EQ(time.now(), start);
  EXPECT_FALSE(closedLate) << "a result the caller took must not be closed";
}

TEST(BoundedCall, ACallThatDoesNotReturnIsGivenUpAtTheLimitAndWhatItOpensLaterIsClosed) {
  test::VirtualSteadyTime time;
  auto held = std::make_shared<HeldCall>();
  const auto start = time.now();
  auto caller = std::async(std::launch::async, [&] {
    return callWithin(
        time, limit,
        [held] {
          held->released.wait();
          return Handle{42};
        },
        [held](Handle& late) { held->closed.set_value(late.id); });
  });
  const auto due = time.awaitTimedPoll();
  ASSERT_TRUE(due.has_value()) << "the caller does not wait on its time";
  EXPECT_EQ(*due - start, limit);
  time.advance(limit - 1ms);
  EXPECT_EQ(caller.wait_for(0s), std::future_status::timeout) << "given up before the limit";
  time.advance(1ms);
  ASSERT_EQ(caller.wait_for(patience), std::future_status::ready) << "the wait goes on past the limit";
  EXPECT_FALSE(caller.get().has_value());

  // The call returns after all: what it opened goes to be closed, since
  // nobody else will ever use it.
  auto closed = held->closed.get_future();
  held->release.set_value();
  ASSERT_EQ(closed.wait_for(patience), std::future_status::ready) << "the late handle is left open";
  EXPECT_EQ(closed.get(), 42);
}

// On the system's time, with the Linux wait.
TEST(BoundedCallOnTheSystemsTime, TheLimitEndsTheWaitForACallThatHangs) {
  auto held = std::make_shared<HeldCall>();
  const std::optional<int> answered = callWithin(20ms, [held] {
    held->released.wait();
    return 0;
  });
  EXPECT_FALSE(answered.has_value());
  held->release.set_value();
  EXPECT_EQ(callWithin(limit, [] { return 3; }), 3);
}

// The same in a process whose clocks are faked from its start, monotonic
// clock included: the wait must not depend on what those clocks read.
TEST(BoundedCallOnTheSystemsTime, TheLimitEndsTheWaitAlsoUnderAFakedClock) {
  const auto faked = test::fakedClockEnvironment("@2026-01-01 12:00:30");
  if (!faked) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  std::vector<std::string> environment;
  // The preloaded library comes ahead of a sanitizer's runtime; a
  // sanitized build is let run behind it anyway.
  std::string asanOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      asanOptions = entry + ":verify_asan_link_order=0";
    } else {
      environment.push_back(entry);
    }
  }
  environment.push_back(asanOptions);
  environment.insert(environment.end(), faked->begin(), faked->end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=BoundedCallOnTheSystemsTime.TheLimitEndsTheWaitForACallThatHangs";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  const bool ended = test::eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60s);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "the bounded call waits for good under a faked clock";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vorna
