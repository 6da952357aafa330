/*
 * Turns the last report into the time a sample is heard; one mutex keeps a report's end, delay and
 * time together for readers.
 */
#include "tone/heard_position.h"

namespace vorna {

void HeardPosition::report(std::uint64_t end, std::uint64_t delay, Clock::time_point now, bool resting) {
  std::lock_guard lock(mutex_);
  reported_ = true;
  resting_ = resting;
  end_ = end;
  delay_ = delay;
  when_ = now;
}

void HeardPosition::stopTelling() {
  std::lock_guard lock(mutex_);
  telling_ = false;
}

void HeardPosition::resume() {
  std::lock_guard lock(mutex_);
  telling_ = true;
  // The earlier report no longer counts: until a new one comes, heardAt answers unknown.
  reported_ = false;
}

HeardPosition::Heard HeardPosition::heardAt(std::uint64_t sample) const {
  std::lock_guard lock(mutex_);
  if (!telling_) return {};
  if (!reported_) return {Heard::State::unknown, {}};
  if (sample > end_ && !resting_) return {Heard::State::unknown, {}};
  // The report's end sample is heard delay frames after it; a sample
  // beyond it while resting, when that one is.
  const std::uint64_t to = sample > end_ ? end_ : sample;
  // Signed, because a sample already played gives a negative count: end 1000, delay 200 and sample
  // 700 give -100, about 2.08 ms before the report at 48000 Hz.
  const auto frames =
      static_cast<std::int64_t>(to) - static_cast<std::int64_t>(end_) + static_cast<std::int64_t>(delay_);
  const auto offset = std::chrono::nanoseconds(frames * 1000000000 / static_cast<std::int64_t>(sampleRate_));
  return {Heard::State::at, when_ + std::chrono::duration_cast<Clock::duration>(offset)};
}

}  // namespace vorna
