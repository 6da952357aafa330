#pragma once
// The tone generator and the 600-per-second tick, both run on the audio
// sample clock. Tick t falls on sample floor(t * rate / 600) (every 80
// samples at 48 kHz), counted from the driver's first sample, so ticks
// never drift against the sound; the pitch a tick sets sounds from exactly
// that sample.
//
// Threads: render() and the tick run on the audio thread. setTone is
// called by the tick (inside render). toneOff, startTicks, stopTicks and
// callerReturned may be called from any thread, also while the audio
// thread is inside the tick holding the queue's lock: they store atomics
// and ring the wake-up set by setWake, and never wait for the audio
// thread.
// A pitch or silence stored from outside the tick takes effect at the next
// tick sample, whether or not ticks are running.
//
// Connected to a queue, renderUntilHold stops before a tick the queue
// declines while a released caller is on its way back, and releaseHold
// gives the hold up (tone/caller_hold.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tone/caller_hold.h"
#include "tone/timbre_synth.h"
#include "tone/tone_generator.h"

namespace vorna {

class SampleClockDriver : public ToneGenerator, public TickSource {
 public:
  static constexpr unsigned ticksPerSecond = 600;

  explicit SampleClockDriver(unsigned sampleRate = 48000);

  // What each tick runs. Set before the audio thread starts; the callable
  // is not copied again while sound plays. Connected to a queue (a
  // TickTarget), the tick is ToneQueue::toneTick, which releases a
  // foreground wait itself.
  void connect(std::function<void()> onTick);
  void connect(TickTarget& queue);
  // What ends the audio thread's sleep: rung by toneOff, startTicks and
  // callerReturned. Set before the audio thread starts; must not block.
  void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

  // ToneGenerator
  void setTone(PitchSetting pitch) override;
  void toneOff() override;
  // TickSource
  void startTicks() override;
  void stopTicks() override;
  void callerReturned() override { wake(); }
  std::optional<std::uint64_t> sampleOfThisTick() const override { return position_; }

  // Renders the next frames samples, running the tick at every tick sample
  // while ticks are started. Never holds. Audio thread only.
  void render(std::int16_t* out, std::size_t frames);
  // The same, but stops before a tick the connected queue holds (see
  // above) and returns how many frames it rendered; held() then says so.
  // Called again, it tries that tick first. Audio thread only.
  std::size_t renderUntilHold(std::int16_t* out, std::size_t frames);
  bool held() const { return hold_.held(); }
  // The hold in progress and its bound. Audio thread only.
  TickHold& hold() { return hold_; }
  // Gives up the hold: the held tick runs at the next render. Audio thread.
  void releaseHold();

  // The timbre of the notes from the next on (square unless set; seed
  // starts mix's own draws). Set before the audio thread starts.
  void setTimbre(Timbre timbre, std::uint64_t mixSeed = 1) { synth_.setTimbre(timbre, mixSeed); }
  Timbre timbre() const { return synth_.timbre(); }
  // The instrument gm plays (not owned). Set before the audio thread starts.
  void setInstrument(Instrument* instrument) { synth_.setInstrument(instrument); }
  // From any thread, at any time: an instrument (not owned, outliving the
  // rendering) that mix draws from too, from the next note on, when it
  // has none yet (it is then taken between notes, on the audio thread).
  void offerInstrument(Instrument* instrument) { offered_.store(instrument, std::memory_order_release); }

  // For an onlooker on any thread (the history): markNextNote, then
  // markedNoteTimbre is the timbre of the first note started after the
  // mark (in mix, the one drawn for it); nullopt until it has started.
  void markNextNote() { marked_.store(markWaiting, std::memory_order_release); }
  std::optional<Timbre> markedNoteTimbre() const;
  // The same note's timbre as the setting spells it: "gm:N" with the
  // instrument's program it started in; empty until it has started.
  std::string markedNoteName() const;

  unsigned sampleRate() const { return sampleRate_; }
  // The sample being rendered; inside the tick, the tick's own sample.
  // Audio thread only.
  std::uint64_t samplePosition() const { return position_; }
  // Samples from the one to be rendered next to the next tick sample.
  // Audio thread only.
  std::uint64_t samplesToNextTick() const { return tickSample(nextTick_) - position_; }
  // The sample at which tick t falls.
  std::uint64_t tickSample(std::uint64_t t) const { return t * sampleRate_ / ticksPerSecond; }
  // True when nothing sounds, no edge is fading and no change is pending.
  // Audio thread only.
  bool quiet() const;
  bool ticking() const { return ticking_.load(std::memory_order_acquire); }

 private:
  // A pending pitch change: hasChange | pitch, 0 for none.
  static constexpr std::uint32_t hasChange = 1u << 16;
  // marked_: no mark, or a mark whose note has not started; else the
  // Timbre that note started in, its General MIDI program above it.
  static constexpr std::uint16_t markNone = 0xFFFF, markWaiting = 0xFFFE;

  void applyPending();
  void renderSpan(std::int16_t* out, std::size_t frames);
  std::size_t renderFrames(std::int16_t* out, std::size_t frames, bool mayHold);
  void wake() const {
    if (wake_) wake_();
  }

  unsigned sampleRate_;
  TimbreSynth synth_;
  std::function<void()> onTick_;
  TickTarget* queue_ = nullptr;  // when connected to a queue
  std::function<void()> wake_;
  std::atomic<std::uint32_t> pending_{0};
  std::atomic<bool> ticking_{false};
  std::atomic<std::uint16_t> marked_{markNone};
  std::atomic<Instrument*> offered_{nullptr};
  std::uint64_t position_ = 0;
  std::uint64_t nextTick_ = 0;  // index of the next tick
  TickHold hold_;
};

}  // namespace vorna
