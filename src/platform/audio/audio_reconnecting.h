#pragma once
// A sound device that comes back: wraps an output (PulseAudio, ALSA) and,
// when it breaks while playing (a server stopped, restarted or gone, a
// device that takes no sound), keeps the program's time running and opens
// it again.
//
// While the output is down every write is dropped at the pace of the
// clock, as a device with the format's buffer would take it, from the last
// write that went in before the break: the time the broken output spent
// finding out (its stall limit) and every try to open it again is caught up
// at once, so the tone tick keeps to the clock and the notes that fall in
// the gap are lost, not played late. The tries follow ReconnectSchedule
// (at once, then every 100 to 500 ms) between two writes; the first write
// after one succeeds goes to the output opened again. Only when no try has
// succeeded within the bound since the break does failure() say why, the
// output's own reason with the bound; from then on it paces on without
// sound, as a broken output does.
//
// An output that holds the writer up without breaking (a suspended sink
// that the stream waits for, a server stopped for less than the output's
// stall limit) is ridden over the same way: once its writes have taken
// two seconds (the outputs' own stall limit) longer than their sound
// lasts, what fell due is dropped and the sound goes on on its ticks
// behind what the device held. A shorter hold (a sink that wakes from its
// idle suspend, a writer starved under load) is not: its sound plays whole
// and late, as without a retry; only for a few seconds after the output
// was opened again a quarter of a second is hold enough.
// A writer that did not write meanwhile, a device's clock a little off the
// system's, and a stop of the program itself (continued()) are no hold.
//
// For a few seconds after it is back the writer is held to the clock
// still: a stream opened again may take its first sound late (a sink that
// resumes) or fast (a server that catches up after it was stopped).
//
// A rest of the writer while the output is down is as a device's: the
// writes after it come at the pace of a buffer full of silence.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/audio/reconnect_schedule.h"
#include "platform/system/steady_time.h"

namespace vorna {

class ReconnectingAudioOutput : public AudioOutput, public AudioPacing {
 public:
  using Clock = SteadyTime::Clock;
  // How long after it is back the writer is kept to the clock.
  static constexpr std::chrono::seconds settleTime{5};

  // bound: how long after a break it goes on trying.
  ReconnectingAudioOutput(std::unique_ptr<AudioOutput> inner, Clock::duration bound,
                          SteadyTime& time = systemSteadyTime());
  ~ReconnectingAudioOutput() override;

  std::string prepare() override { return inner_->prepare(); }
  std::string open(const AudioFormat& format) override;
  void write(const std::int16_t* frames, std::size_t count) override;
  std::uint64_t framesAhead() override;
  // The output's own while it works; while it is down, what it would hold.
  std::uint64_t delayFrames() override { return schedule_ ? framesAhead() : inner_->delayFrames(); }
  std::string failure() const override { return failure_; }
  void close() override;
  AudioPacing& pacing() override { return *this; }

  std::uint64_t marginFrames(const AudioFormat& format) const override;
  void pause() override;
  void pausedFor(std::uint64_t frames) override;

  AudioOutput& inner() const { return *inner_; }
  bool down() const { return schedule_.has_value(); }
  // How often it broke, and how often it was opened again.
  std::uint64_t breaks() const { return breaks_; }
  std::uint64_t reopened() const { return reopened_; }
  // How often the output held the writer up past holdLimitMs without
  // breaking.
  std::uint64_t rides() const { return rides_; }

  // The program was stopped and has been continued (any thread): the time
  // it was stopped is not made up.
  void continued() { continued_.store(true, std::memory_order_relaxed); }

  // An output that takes no sound for this long without breaking (a
  // suspended sink) holds the writer up; the time is made up by dropping.
  static constexpr int holdLimitMs = 2000;
  // The same for a few seconds after it was opened again.
  static constexpr int settlingHoldLimitMs = 250;
  // How long it waits, after such a hold, to be told that it was the
  // program that was stopped.
  static constexpr std::chrono::milliseconds holdCheck{10};

 private:
  void breakDown(Clock::time_point lastGood);
  // Opens the output again; true when it is back.
  bool tryAgain();
  // Counts count frames as taken by the missing device, waiting while it
  // would hold more than its buffer.
  void drop(std::size_t count);
  std::int64_t inHand(Clock::time_point now) const;
  // For a while after it is back: the writer kept to the clock.
  void keepToTheClock();
  void reanchor(Clock::time_point now);
  void resumeAfterPause();
  // After a write the output took: drops what fell due while it held the
  // writer up for longer than holdLimitMs.
  void rideOverHold(std::size_t count, Clock::duration took);

  std::unique_ptr<AudioOutput> inner_;
  Clock::duration bound_;
  SteadyTime& time_;
  AudioFormat format_;
  std::optional<ReconnectSchedule> schedule_;  // while down
  std::string reason_;                         // why it broke
  std::string failure_;
  bool paused_ = false;
  std::uint64_t owedAtPause_ = 0;  // frames the writer was behind the clock when it paused
  std::atomic<bool> continued_{false};
  // The missing device: it held anchorAhead_ frames at anchor_ and has
  // been handed dropped_ frames since.
  Clock::time_point anchor_{};
  std::uint64_t anchorAhead_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t behind_ = 0;                   // frames to drop after a try that was held up
  std::optional<Clock::time_point> settling_;  // until then the writer is kept to the clock
  std::uint64_t breaks_ = 0;
  std::uint64_t reopened_ = 0;
  std::uint64_t rides_ = 0;
  double heldUp_ = 0;    // frames the output has held the writer up by, lately
  bool riding_ = false;  // a hold is being ridden over
};

// The text of a bound for messages: "10 s", "2.5 s".
std::string reconnectBoundText(SteadyTime::Clock::duration bound);

}  // namespace vorna
