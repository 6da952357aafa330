#pragma once
// When a sample of the sample clock is heard. The audio thread tells,
// after each hand-over, how far the driver's samples have been handed to
// the output and how many of those frames the output has not played yet
// (its buffer, and a server's or device's own latency where it tells it);
// from that, and from real time running on since, any sample handed over
// has a time at which it is (or was) heard.
//
// Samples the driver rendered but dropped (the silence before a rest) and
// the time a rest lasts do not count: the mapping is that of the last
// report, and a sample beyond what was handed over has no time yet, except
// while the thread rests (nothing more comes: such a sample counts as heard
// when the last one handed over is) or once the output no longer tells
// (broken, stopped: everything counts as heard now).
//
// Thread-safe: one writer (the audio thread), any number of readers.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace vorna {

class HeardPosition {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HeardPosition(unsigned sampleRate = 48000) : sampleRate_(sampleRate) {}

  // Samples before end have been handed over; delay frames of them are not
  // heard yet at now. resting: nothing more is handed over until the next
  // report.
  void report(std::uint64_t end, std::uint64_t delay, Clock::time_point now, bool resting = false);
  // From now on nothing is held for the sound: an output that cannot tell
  // any more, the end.
  void stopTelling();
  // Telling again (a new start).
  void resume();

  struct Heard {
    enum class State {
      now,      // heard already, or nothing to wait for
      at,       // heard at `at` (in the future, or a moment ago)
      unknown,  // not handed over yet: ask again
    };
    State state = State::now;
    Clock::time_point at{};
  };
  Heard heardAt(std::uint64_t sample) const;

  unsigned sampleRate() const { return sampleRate_; }

 private:
  unsigned sampleRate_;
  mutable std::mutex mutex_;
  bool reported_ = false;
  bool telling_ = true;
  bool resting_ = false;
  std::uint64_t end_ = 0;
  std::uint64_t delay_ = 0;
  Clock::time_point when_{};
};

}  // namespace vorna
