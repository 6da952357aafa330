#pragma once
// Time that passes only when it is told to: a monotonic clock whose sleeps
// return at once, having moved the clock on by what they asked for.
//
// A poll with a limit (pollFor) waits for real for its descriptors, and for
// the virtual clock to reach the end of its limit: it times out only when a
// test moves the clock on that far (advance or another thread's sleep). A
// test sees such a wait begin with awaitPoll, and then knows that whatever
// it writes or advances from then on reaches the waiting thread.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/system/steady_time.h"

namespace vorna::test {

class VirtualSteadyTime final : public SteadyTime {
 public:
  Clock::time_point now() override { return Clock::time_point(Clock::duration(ticks_.load())); }
  void sleepFor(Clock::duration duration) override {
    if (duration > Clock::duration::zero()) advance(duration);
  }
  // Time passing outside any sleep (the writer busy, or stopped). Wakes the
  // polls whose limit it reaches.
  void advance(Clock::duration duration) {
    ticks_ += duration.count();
    std::lock_guard lock(mutex_);
    for (const Poll* poll : polls_) {
      const std::uint64_t one = 1;
      (void)!::write(poll->wake, &one, sizeof one);
    }
  }
  // Virtual time since construction.
  double seconds() const { return std::chrono::duration<double>(Clock::duration(ticks_.load())).count(); }

  int pollFor(std::span<pollfd> fds, std::optional<Clock::duration> limit) override {
    Poll poll;
    if (limit) poll.due = now() + *limit;
    poll.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (poll.wake < 0) return -1;
    std::vector<pollfd> all(fds.begin(), fds.end());
    all.push_back({poll.wake, POLLIN, 0});
    enter(poll);
    int result = 0;
    int error = 0;
    for (;;) {
      const bool due = poll.due && now() >= *poll.due;
      const int r = ::poll(all.data(), static_cast<nfds_t>(all.size()), due ? 0 : -1);
      if (r < 0) {
        result = -1;
        error = errno;
        break;
      }
      result = 0;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        fds[i].revents = all[i].revents;
        if (all[i].revents != 0) ++result;
      }
      if (result > 0 || due) break;
      std::uint64_t count = 0;
      (void)!::read(poll.wake, &count, sizeof count);
    }
    leave(poll);
    ::close(poll.wake);
    errno = error;
    return result;
  }

  // How many polls have begun so far: a test that writes to a descriptor
  // knows its bytes were taken once a later poll has begun.
  std::size_t pollsBegun() {
    std::lock_guard lock(mutex_);
    return pollsBegun_;
  }
  // Waits for real, at most patience, until some thread waits in pollFor;
  // false when none did.
  bool awaitPoll(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    return awaitPollWhere([](const Poll&) { return true; }, patience);
  }
  // Waits the same way for a poll whose limit ends at due.
  bool awaitPollUntil(Clock::time_point due, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    return awaitPollWhere([&](const Poll& p) { return p.due == due; }, patience);
  }
  // Waits the same way for a poll with a limit; where the earliest of
  // those limits ends, or nullopt when none came.
  std::optional<Clock::time_point> awaitTimedPoll(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> earliest;
    changed_.wait_for(lock, patience, [&] {
      earliest.reset();
      for (const Poll* p : polls_) {
        if (p->due && (!earliest || *p->due < *earliest)) earliest = p->due;
      }
      return earliest.has_value();
    });
    return earliest;
  }

 private:
  struct Poll {
    std::optional<Clock::time_point> due;
    int wake = -1;
  };
  template <class Condition>
  bool awaitPollWhere(Condition condition, std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] {
      return std::any_of(polls_.begin(), polls_.end(), [&](const Poll* p) { return condition(*p); });
    });
  }
  void enter(const Poll& poll) {
    {
      std::lock_guard lock(mutex_);
      polls_.push_back(&poll);
      ++pollsBegun_;
    }
    changed_.notify_all();
  }
  void leave(const Poll& poll) {
    {
      std::lock_guard lock(mutex_);
      polls_.erase(std::find(polls_.begin(), polls_.end(), &poll));
    }
    changed_.notify_all();
  }

  std::atomic<Clock::rep> ticks_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<const Poll*> polls_;
  std::size_t pollsBegun_ = 0;
};

}  // namespace vorna::test
