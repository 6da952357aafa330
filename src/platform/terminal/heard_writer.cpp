/*
 * Bytes go either straight out on the caller's thread or into a held store, which a second thread
 * empties as they fall due. One mutex covers the store and the output call, so order is kept, but
 * a caller waits while the other thread's output blocks.
 */
#include "platform/terminal/heard_writer.h"

#include <algorithm>
#include <string>

namespace vorna {

HeardWriter::HeardWriter(const HeardSchedule& schedule, std::function<void(std::string_view)> out, SteadyTime& time)
    : time_(time), out_(std::move(out)), held_(schedule), wake_(time) {
  thread_ = std::thread([this] { run(); });
}

HeardWriter::~HeardWriter() {
  release(true);
  stopping_.store(true, std::memory_order_release);
  wake_.ring();
  thread_.join();
}

void HeardWriter::write(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (held_.admit(bytes, time_.now())) {
    out_(bytes);
  } else {
    // The thread may be in a sleep without a limit, so it is woken to work out its wait again.
    wake_.ring();
  }
}

void HeardWriter::release(bool forGood) {
  std::lock_guard lock(mutex_);
  const std::string kept = held_.release(forGood);
  if (!kept.empty()) out_(kept);
}

void HeardWriter::hold() {
  std::lock_guard lock(mutex_);
  held_.hold();
}

void HeardWriter::run() {
  while (!stopping_.load(std::memory_order_acquire)) {
    std::optional<SteadyTime::Clock::duration> wait;
    {
      std::lock_guard lock(mutex_);
      const std::string due = held_.takeDue(time_.now());
      if (!due.empty()) out_(due);
      // Read afresh, since out_ may have blocked for a while.
      const SteadyTime::Clock::time_point now = time_.now();
      if (const auto next = held_.nextLook(now)) {
        // Looked at again at least every recheck: the output's later
        // reports (a server's timing answer after a pause) move the time.
        wait = *next > now ? std::min<SteadyTime::Clock::duration>(*next - now, recheck)
                           : SteadyTime::Clock::duration::zero();
      }
    }
    wake_.sleep(wait);
  }
}

}  // namespace vorna
