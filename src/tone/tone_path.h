#pragma once
// The tone path: the tone queue on a tone generator and tick, and the tone
// player on the queue. On the sample clock (the program, the sound tests,
// the benchmarks) the path owns its SampleClockDriver, already connected
// to the queue, so that the tick is the queue's; an audio thread on an
// output (platform/audio_thread.h) then renders from driver(). The quiz
// tests build it on fake ports instead.
//
// The hold for a released caller lives on this path (tone/caller_hold.h).

#include <functional>
#include <memory>

#include "tone/sample_clock.h"
#include "tone/tone_generator.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {

class TonePath {
 public:
  // lineCheck: the player's break check, run in every pass of its waits.
  // On its own driver on the sample clock.
  explicit TonePath(
      std::function<void()> lineCheck = [] {}, unsigned sampleRate = 48000);
  // On other ports; there is no driver().
  TonePath(
      ToneGenerator& generator, TickSource& ticks, std::function<void()> lineCheck = [] {});
  TonePath(const TonePath&) = delete;
  TonePath& operator=(const TonePath&) = delete;

  // True when the path runs on its own driver.
  bool onSampleClock() const { return driver_ != nullptr; }
  // The path's own driver; only onSampleClock().
  SampleClockDriver& driver() { return *driver_; }
  ToneQueue& queue() { return queue_; }
  TonePlayer& player() { return player_; }

 private:
  std::unique_ptr<SampleClockDriver> driver_;
  ToneQueue queue_;
  TonePlayer player_;
};

}  // namespace vorna
