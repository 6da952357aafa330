#include "platform/audio_bounded_call.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vorna {

std::optional<int> callWithin(std::chrono::milliseconds limit, std::function<int()> call) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<int> result;
  };
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, call = std::move(call)] {
      const int result = call();
      {
        std::lock_guard lock(shared->mutex);
        shared->result = result;
      }
      shared->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to run it on: as if it did not answer
  }
  std::unique_lock lock(shared->mutex);
  // On the system clock, like the audio thread's other timed waits.
  shared->done.wait_until(lock, std::chrono::system_clock::now() + limit, [&] { return shared->result.has_value(); });
  return shared->result;
}

}  // namespace vorna
