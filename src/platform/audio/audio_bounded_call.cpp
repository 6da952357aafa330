#include "platform/audio/audio_bounded_call.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace vorna {
namespace {

// What the caller and the call's thread share; the last to let go of it
// closes the descriptor.
struct Shared {
  Shared() : done(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Shared() {
    if (done >= 0) ::close(done);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  const int done;  // readable once the call has returned in time
  std::mutex mutex;
  bool returned = false;
  bool givenUp = false;
};

}  // namespace

bool runWithin(SteadyTime& time, std::chrono::milliseconds limit, std::function<void()> call,
               std::function<void()> late) {
  auto shared = std::make_shared<Shared>();
  if (shared->done < 0) return false;  // no descriptor to wait on: as if it did not answer
  try {
    std::thread([shared, call = std::move(call), late = std::move(late)] {
      call();
      {
        std::unique_lock lock(shared->mutex);
        if (shared->givenUp) {
          lock.unlock();
          if (late) late();
          return;
        }
        shared->returned = true;
      }
      const std::uint64_t one = 1;
      (void)!::write(shared->done, &one, sizeof one);
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to run it on: as if it did not answer
  }
  // The wait is a relative one on the port, so it ends after the limit
  // whatever the clock's readings do meanwhile. Only a signal makes it look
  // at the clock, to wait again for what is left (never more than limit).
  const SteadyTime::Clock::time_point until = time.now() + limit;
  SteadyTime::Clock::duration left = limit;
  for (;;) {
    pollfd p{shared->done, POLLIN, 0};
    if (time.pollFor({&p, 1}, left) >= 0 || errno != EINTR) break;
    left = std::min(left, until - time.now());
    if (left <= SteadyTime::Clock::duration::zero()) break;
  }
  std::lock_guard lock(shared->mutex);
  if (shared->returned) return true;
  shared->givenUp = true;
  return false;
}

std::optional<int> callWithin(std::chrono::milliseconds limit, std::function<int()> call) {
  return callWithin(systemSteadyTime(), limit, std::move(call));
}

}  // namespace vorna
