#include "tone/sample_clock.h"

#include <thread>

#include "tone/tone_queue.h"

namespace vorna {

SampleClockDriver::SampleClockDriver(unsigned sampleRate) : sampleRate_(sampleRate), synth_(sampleRate) {}

void SampleClockDriver::connect(std::function<void()> onTick) { onTick_ = std::move(onTick); }

void SampleClockDriver::connect(ToneQueue& queue) {
  connect([&queue] {
    queue.toneTick();
    queue.awaitHandOff(handOffLimit);
  });
}

void SampleClockDriver::setTone(PitchSetting pitch) {
  pending_.store(hasChange | pitch, std::memory_order_release);
  nudgeSleeper();
}

void SampleClockDriver::toneOff() {
  pending_.store(hasChange | silentPitch, std::memory_order_release);
  nudgeSleeper();
}

void SampleClockDriver::startTicks() {
  ticking_.store(true, std::memory_order_release);
  nudgeSleeper();
}

// The change is stored before the lock is taken, and the sleeper tests for
// it under the lock, so it either sees the change or is already waiting
// when the notification comes.
void SampleClockDriver::nudgeSleeper() {
  { std::lock_guard lock(sleepMutex_); }
  sleepWake_.notify_all();
}

void SampleClockDriver::wakeSleeper() {
  {
    std::lock_guard lock(sleepMutex_);
    wakeRequested_ = true;
  }
  sleepWake_.notify_all();
}

bool SampleClockDriver::sleepWhileStopped(std::chrono::milliseconds limit) {
  std::unique_lock lock(sleepMutex_);
  auto due = [this] {
    return wakeRequested_ || ticking_.load(std::memory_order_acquire) || pending_.load(std::memory_order_acquire) != 0;
  };
  bool woken = true;
  if (limit.count() <= 0) {
    sleepWake_.wait(lock, due);
  } else {
    // The deadline is on the system clock: a timed wait on the monotonic
    // clock never ends under some clock fakers, while they do translate
    // this one. A jump of the wall clock only moves this wake-up.
    woken = sleepWake_.wait_until(lock, std::chrono::system_clock::now() + limit, due);
  }
  if (woken) wakeRequested_ = false;
  return woken;
}

void SampleClockDriver::stopTicks() { ticking_.store(false, std::memory_order_release); }

bool SampleClockDriver::quiet() const { return synth_.quiet() && pending_.load(std::memory_order_acquire) == 0; }

void SampleClockDriver::applyPending() {
  const std::uint32_t change = pending_.exchange(0, std::memory_order_acq_rel);
  if (change == 0) return;
  const auto pitch = static_cast<PitchSetting>(change & 0xFFFFu);
  if (pitch == silentPitch) {
    synth_.setFrequency(0.0);
  } else if (static_cast<double>(pitch) != synth_.frequency()) {
    synth_.setFrequency(pitch);
  }
}

void SampleClockDriver::renderSpan(std::int16_t* out, std::size_t frames) {
  synth_.render(out, frames);
  position_ += frames;
}

void SampleClockDriver::render(std::int16_t* out, std::size_t frames) {
  const std::uint64_t end = position_ + frames;
  while (position_ < end) {
    const std::uint64_t tickAt = tickSample(nextTick_);
    if (tickAt > position_) {
      const auto count = static_cast<std::size_t>((tickAt < end ? tickAt : end) - position_);
      renderSpan(out, count);
      out += count;
      continue;
    }
    // A tick sample. Ticks are read before the pending change, so a toneOff
    // stored before startTicks is never applied after this tick's setTone.
    const bool tick = ticking_.load(std::memory_order_acquire);
    applyPending();
    if (tick && onTick_) {
      onTick_();
      applyPending();
    }
    ++nextTick_;
  }
}

}  // namespace vorna
