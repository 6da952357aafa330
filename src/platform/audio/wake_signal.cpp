/*
 * Carries rings to a sleeper through an eventfd counter, which stays readable until it is read.
 * Rings that come before a sleep add up in the counter, and the one read that ends the sleep
 * clears them together.
 */
#include "platform/audio/wake_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace vorna {

WakeSignal::WakeSignal(SteadyTime& time) : time_(time), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::runtime_error("eventfd failed");
}

WakeSignal::~WakeSignal() { ::close(fd_); }

void WakeSignal::ring() {
  const std::uint64_t one = 1;
  // Only a counter at its maximum could refuse, and then a ring is pending.
  (void)!::write(fd_, &one, sizeof one);
}

bool WakeSignal::sleep(std::optional<SteadyTime::Clock::duration> limit) {
  const SteadyTime::Clock::time_point began = time_.now();
  for (;;) {
    std::optional<SteadyTime::Clock::duration> left;
    if (limit) {
      // Measured from the start, so that signals do not stretch the sleep: with a limit of 100 ms
      // and an interruption after 30, the next poll gets 70.
      left = *limit - (time_.now() - began);
      if (*left < SteadyTime::Clock::duration::zero()) left = SteadyTime::Clock::duration::zero();
    }
    pollfd wake{fd_, POLLIN, 0};
    const int ready = time_.pollFor(std::span<pollfd>(&wake, 1), left);
    if (ready > 0) {
      std::uint64_t count = 0;
      (void)!::read(fd_, &count, sizeof count);
      return true;
    }
    if (ready == 0) return false;
    if (errno != EINTR) return false;  // cannot happen with a valid eventfd
  }
}

}  // namespace vorna
