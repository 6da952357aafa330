#pragma once
// Real-time pacing for outputs without a device clock (null, WAV): blocks
// the writer as a sound card with the given buffer would, on the monotonic
// clock of its SteadyTime.
//
// A writer that finds the buffer full waits until it has played down to
// lowFrames (ALSA's avail_min seen from the other side): with the low mark
// a period above empty, the write that overfills the buffer by a period
// sleeps a whole buffer, one wake-up a buffer instead of one a period.
// Every wake-up costs CPU, and a paced output loses nothing when it is fed
// late (it never runs dry between writes), so the low mark need keep in
// hand no more than the time a hold gives the caller.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/system/steady_time.h"

namespace vorna {

class AudioPacer {
 public:
  using Clock = SteadyTime::Clock;

  explicit AudioPacer(SteadyTime& time = systemSteadyTime()) : time_(time) {}

  // lowFrames: what is left in hand after a wait (at most the buffer;
  // the default, the buffer itself, waits no longer than it must).
  void start(unsigned sampleRate, std::size_t bufferFrames, std::size_t lowFrames = SIZE_MAX);
  // Counts count more frames as written. When that overfills the buffer,
  // the time until which the writer must wait (all but lowFrames of
  // everything written played then), else nothing. After a stall longer
  // than the buffer (the process was stopped, say) it starts afresh from
  // now instead of rushing to catch up.
  std::optional<Clock::time_point> count(std::size_t frames);
  // Sleeps until due.
  void waitUntil(Clock::time_point due);
  // count, and the wait it asks for.
  void wrote(std::size_t frames) {
    if (const auto due = count(frames)) waitUntil(*due);
  }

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
  std::size_t lowFrames_ = 0;
};

}  // namespace vorna
