#pragma once
// The tone generator and the 600-per-second tick, both run on the audio
// sample clock. Tick t falls on sample floor(t * rate / 600) (every 80
// samples at 48 kHz), counted from the driver's first sample, so ticks
// never drift against the sound; the pitch a tick sets sounds from exactly
// that sample.
//
// Threads: render() and the tick run on the audio thread. setTone is
// called by the tick (inside render). toneOff, startTicks and stopTicks may
// be called from any thread, also while the audio thread is inside the
// tick holding the queue's lock: they store atomics and never wait for the
// audio thread (setTone, toneOff and startTicks then take the sleep lock
// for a moment, to wake a sleepWhileStopped; the audio thread holds that
// lock only inside it, never around a tick).
// A pitch or silence stored from outside the tick takes effect at the next
// tick sample, whether or not ticks are running.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "tone/square_synth.h"
#include "tone/tone_generator.h"

namespace vorna {

class ToneQueue;

class SampleClockDriver : public ToneGenerator, public TickSource {
 public:
  static constexpr unsigned ticksPerSecond = 600;

  explicit SampleClockDriver(unsigned sampleRate = 48000);

  // What each tick runs. Set before the audio thread starts; the callable
  // is not copied again while sound plays. Connected to a queue, the tick
  // releases a foreground wait itself (ToneQueue::waitWhileBusy) and then
  // lets the woken caller queue its next note before it renders on, at
  // most handOffLimit, blocking without spinning; a caller that has not
  // come back by then finds the ticks rendered ahead in the meantime.
  static constexpr std::chrono::microseconds handOffLimit{5000};
  void connect(std::function<void()> onTick);
  void connect(ToneQueue& queue);

  // ToneGenerator
  void setTone(PitchSetting pitch) override;
  void toneOff() override;
  // TickSource
  void startTicks() override;
  void stopTicks() override;

  // Renders the next frames samples, running the tick at every tick sample
  // while ticks are started. Audio thread only.
  void render(std::int16_t* out, std::size_t frames);

  unsigned sampleRate() const { return sampleRate_; }
  // The sample being rendered; inside the tick, the tick's own sample.
  // Audio thread only.
  std::uint64_t samplePosition() const { return position_; }
  // The sample at which tick t falls.
  std::uint64_t tickSample(std::uint64_t t) const { return t * sampleRate_ / ticksPerSecond; }
  // True when nothing sounds, no edge is fading and no change is pending.
  // Audio thread only.
  bool quiet() const;
  bool ticking() const { return ticking_.load(std::memory_order_acquire); }

  // Audio thread, while quiet() and the tick is stopped: sleeps until
  // startTicks, setTone, toneOff or wakeSleeper ends the sleep (true), or
  // until limit has passed (false; no limit when zero). Returns at once
  // when one of them came first. The limit is approximate: it only paces
  // the caller's bookkeeping, never the sound.
  bool sleepWhileStopped(std::chrono::milliseconds limit);
  // Ends the current sleepWhileStopped, or the next one if none runs. Any
  // thread.
  void wakeSleeper();

 private:
  // A pending pitch change: hasChange | pitch, 0 for none.
  static constexpr std::uint32_t hasChange = 1u << 16;

  void applyPending();
  void renderSpan(std::int16_t* out, std::size_t frames);
  void nudgeSleeper();

  unsigned sampleRate_;
  SquareSynth synth_;
  std::function<void()> onTick_;
  std::atomic<std::uint32_t> pending_{0};
  std::atomic<bool> ticking_{false};
  std::uint64_t position_ = 0;
  std::uint64_t nextTick_ = 0;  // index of the next tick
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
  bool wakeRequested_ = false;  // under sleepMutex_
};

}  // namespace vorna
