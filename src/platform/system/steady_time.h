#pragma once
// The monotonic clock and relative sleeps as one small interface, so that
// what paces itself by them (the outputs without a device) can be run on
// another time base. systemSteadyTime() is the real one.

#include <chrono>
#include <optional>
#include <span>

struct pollfd;

namespace vorna {

class SteadyTime {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~SteadyTime() = default;
  virtual Clock::time_point now() = 0;
  // A relative sleep of at least duration (nanosleep), so that a jump of
  // the clock cannot cut it short or make it endless.
  virtual void sleepFor(Clock::duration duration) = 0;

  // Waits until one of fds is ready (poll(2) and its revents) or, with a
  // limit, until the limit has passed on this time base; without one, for
  // the descriptors alone. Returns what poll returns: the number of fds
  // ready, 0 when the limit came first, -1 with errno set (EINTR: a signal
  // came; the caller waits again for what is left of its limit). The limit
  // is relative, so it ends however the clock's readings move meanwhile.
  virtual int pollFor(std::span<pollfd> fds, std::optional<Clock::duration> limit) = 0;
};

// CLOCK_MONOTONIC and nanosleep; safe from any thread.
SteadyTime& systemSteadyTime();

}  // namespace vorna
