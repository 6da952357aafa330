/*
 * Renders sound in spans that end at tick samples and runs the tick between spans, so that a pitch
 * is never changed in the middle of one. Changes of pitch go through the single word pending_,
 * which applyPending empties at a tick sample, before the tick and again after it. position_ and
 * nextTick_ are plain members that belong to the rendering, while pending_, ticking_, marked_ and
 * offered_ are atomics shared with other threads.
 */
#include "tone/sample_clock.h"

namespace vorna {

SampleClockDriver::SampleClockDriver(unsigned sampleRate) : sampleRate_(sampleRate), synth_(sampleRate) {}

void SampleClockDriver::connect(std::function<void()> onTick) {
  onTick_ = std::move(onTick);
  // Without a queue, renderFrames cannot hold and releaseHold has nobody to tell.
  queue_ = nullptr;
}

void SampleClockDriver::connect(TickTarget& queue) {
  // Used by plain render, which never holds. The queue is captured by reference and must outlive
  // the rendering.
  onTick_ = [&queue] { queue.tick(false); };
  queue_ = &queue;
}

void SampleClockDriver::setTone(PitchSetting pitch) {
  // Only the tick sets a tone, on the audio thread: nothing to wake.
  pending_.store(hasChange | pitch, std::memory_order_release);
}

void SampleClockDriver::toneOff() {
  // One change fits: a later store replaces one not yet applied. hasChange lies above the pitch's
  // 16 bits, so 440 is stored as 65536 + 440 = 65976 and even a pitch of 0 differs from no change.
  pending_.store(hasChange | silentPitch, std::memory_order_release);
  wake();
}

void SampleClockDriver::startTicks() {
  ticking_.store(true, std::memory_order_release);
  wake();
}

// A tick already under way still runs to its end, as renderFrames reads the flag once for each
// tick sample.
void SampleClockDriver::stopTicks() { ticking_.store(false, std::memory_order_release); }

bool SampleClockDriver::quiet() const { return synth_.quiet() && pending_.load(std::memory_order_acquire) == 0; }

void SampleClockDriver::applyPending() {
  // Taken and cleared in one step, so a change stored meanwhile stays for the next call.
  const std::uint32_t change = pending_.exchange(0, std::memory_order_acq_rel);
  if (change == 0) return;
  const auto pitch = static_cast<PitchSetting>(change & 0xFFFFu);
  if (pitch == silentPitch) {
    synth_.setFrequency(0.0);
  } else if (static_cast<double>(pitch) != synth_.frequency()) {
    // The plain load spares most notes the exchange.
    if (offered_.load(std::memory_order_relaxed) != nullptr) {
      Instrument* offered = offered_.exchange(nullptr, std::memory_order_acquire);
      // An offer that comes when an instrument is already set is dropped.
      if (!synth_.hasInstrument()) synth_.setInstrument(offered);
    }
    synth_.setFrequency(pitch);
    // A note has started: the first since a mark names its timbre.
    std::uint16_t waiting = markWaiting;
    // Timbre in the low byte, program in the high one: gm (7) with program 5 gives 5 * 256 + 7 =
    // 1287.
    const auto mark = static_cast<std::uint16_t>(static_cast<unsigned>(synth_.noteTimbre()) |
                                                 static_cast<unsigned>(synth_.noteProgram()) << 8);
    // Succeeds only while the mark is waiting, so later notes leave the first one's entry alone.
    marked_.compare_exchange_strong(waiting, mark, std::memory_order_acq_rel);
  }
}

std::optional<Timbre> SampleClockDriver::markedNoteTimbre() const {
  const std::uint16_t marked = marked_.load(std::memory_order_acquire);
  if (marked == markNone || marked == markWaiting) return std::nullopt;
  return static_cast<Timbre>(marked & 0xFFu);
}

std::string SampleClockDriver::markedNoteName() const {
  const std::uint16_t marked = marked_.load(std::memory_order_acquire);
  if (marked == markNone || marked == markWaiting) return {};
  return timbreName(static_cast<Timbre>(marked & 0xFFu), marked >> 8);
}

void SampleClockDriver::renderSpan(std::int16_t* out, std::size_t frames) {
  synth_.render(out, frames);
  position_ += frames;
}

void SampleClockDriver::render(std::int16_t* out, std::size_t frames) { renderFrames(out, frames, false); }

std::size_t SampleClockDriver::renderUntilHold(std::int16_t* out, std::size_t frames) {
  return renderFrames(out, frames, true);
}

void SampleClockDriver::releaseHold() {
  if (queue_) queue_->endHold();
  hold_.giveUp();
}

std::size_t SampleClockDriver::renderFrames(std::int16_t* out, std::size_t frames, bool mayHold) {
  const std::uint64_t begin = position_;
  const std::uint64_t end = position_ + frames;
  hold_.renderBegins();
  while (position_ < end) {
    const std::uint64_t tickAt = tickSample(nextTick_);
    if (tickAt > position_) {
      // At 48 kHz, 200 frames from position 100 render as 60, 80 and 60, with ticks at 160 and
      // 240. A tick that falls on end itself waits for the next call.
      const auto count = static_cast<std::size_t>((tickAt < end ? tickAt : end) - position_);
      renderSpan(out, count);
      out += count;
      continue;
    }
    // A tick sample. Ticks are read before the pending change, so a toneOff
    // stored before startTicks is never applied after this tick's setTone.
    const bool tick = ticking_.load(std::memory_order_acquire);
    // Without this call a toneOff followed by the tick setting the same pitch would be
    // overwritten, and the old note would run on instead of starting anew.
    applyPending();
    if (tick && mayHold && queue_) {
      // Held, the tick runs later at this same sample, nothing rendered
      // between: exactly as it would have now.
      if (!queue_->tick(true)) {
        hold_.stop();
        // Leaves before nextTick_ moves on, so the next call meets the same tick first.
        break;
      }
      applyPending();
    } else if (tick && onTick_) {
      onTick_();
      applyPending();
    }
    // Counted even while ticks are stopped, which keeps tick numbers tied to samples.
    ++nextTick_;
  }
  hold_.renderEnded();
  return static_cast<std::size_t>(position_ - begin);
}

}  // namespace vorna
