#pragma once
// Real-time pacing for outputs without a device clock (null, WAV): blocks
// the writer as a sound card with the given buffer would, on the monotonic
// clock of its SteadyTime.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/steady_time.h"

namespace vorna {

class AudioPacer {
 public:
  using Clock = SteadyTime::Clock;

  explicit AudioPacer(SteadyTime& time = systemSteadyTime()) : time_(time) {}

  void start(unsigned sampleRate, std::size_t bufferFrames);
  // Counts count more frames as written and waits until the buffer has room
  // for them, i.e. until all but bufferFrames of everything written have
  // been played. After a stall longer than the buffer (the process was
  // stopped, say) it starts afresh from now instead of rushing to catch up.
  void wrote(std::size_t count);

  // After the writer has paused: paces on from now as a device whose
  // buffer is full of silence (however little was written before), so the
  // next writes come at the pace they had before the pause instead of a
  // buffer's worth at once.
  void resume();

  std::uint64_t framesWritten() const { return written_; }
  // Frames written that a device with this buffer would not have played
  // yet: how long the writer may wait before its next write.
  std::uint64_t framesAhead();

 private:
  SteadyTime& time_;
  Clock::time_point at(std::uint64_t frames) const;

  Clock::time_point start_{};
  std::uint64_t written_ = 0;
  std::uint64_t sinceStart_ = 0;  // frames in hand at start_ and written since
  unsigned sampleRate_ = 48000;
  std::size_t bufferFrames_ = 0;
};

}  // namespace vorna
