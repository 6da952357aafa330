/*
 * Imitates a sound card's buffer by comparing frames written since an anchor with the time passed
 * since start_. start() must come first, as it sets the rate and buffer size that the other
 * methods reckon with.
 */
#include "platform/audio_pacer.h"

namespace vorna {

void AudioPacer::start(unsigned sampleRate, std::size_t bufferFrames) {
  sampleRate_ = sampleRate;
  bufferFrames_ = bufferFrames;
  written_ = 0;
  anchorFrames_ = 0;
  start_ = time_.now();
}

void AudioPacer::resume() {
  start_ = time_.now();
  // Leaves a full buffer in hand, so the next write waits.
  anchorFrames_ = written_ >= bufferFrames_ ? written_ - bufferFrames_ : 0;
}

std::uint64_t AudioPacer::framesAhead() {
  const std::uint64_t since = written_ - anchorFrames_;
  const double played = std::chrono::duration<double>(time_.now() - start_).count() * sampleRate_;
  if (played <= 0) return since;
  const auto whole = static_cast<std::uint64_t>(played);
  return whole >= since ? 0 : since - whole;
}

void AudioPacer::wrote(std::size_t count) {
  written_ += count;
  const std::uint64_t since = written_ - anchorFrames_;
  if (since <= bufferFrames_) return;
  auto at = [&](std::uint64_t frames) {
    return start_ + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(frames) / sampleRate_));
  };
  // At 48000 Hz with a buffer of 960 frames, 1200 written frames wait until 240 have played, 5 ms
  // after start_.
  const Clock::time_point due = at(since - bufferFrames_);
  Clock::time_point now = time_.now();
  if (now > at(since)) {
    // Fell behind by more than the buffer: an underrun. Start again.
    start_ = now;
    anchorFrames_ = written_;
    return;
  }
  while (now < due) {
    time_.sleepFor(due - now);
    now = time_.now();
  }
}

}  // namespace vorna
