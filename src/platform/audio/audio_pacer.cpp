#include "platform/audio/audio_pacer.h"

#include <algorithm>
#include <cstdint>

namespace vorna {

void AudioPacer::start(unsigned sampleRate, std::size_t bufferFrames, std::size_t lowFrames) {
  sampleRate_ = sampleRate;
  bufferFrames_ = bufferFrames;
  lowFrames_ = std::min(lowFrames, bufferFrames);
  written_ = 0;
  sinceStart_ = 0;
  start_ = time_.now();
}

void AudioPacer::resume() {
  start_ = time_.now();
  sinceStart_ = bufferFrames_;
}

AudioPacer::Clock::time_point AudioPacer::at(std::uint64_t frames) const {
  return start_ + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(frames) / sampleRate_));
}

std::uint64_t AudioPacer::framesAhead() {
  // Frames played, to the nearest: a time a few nanoseconds short of a
  // frame's (a duration rounded down on the way) counts that frame.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time_.now() - start_).count();
  if (ns <= 0) return sinceStart_;
  constexpr std::int64_t perSecond = 1000000000;
  const auto whole = static_cast<std::uint64_t>(ns / perSecond);
  const auto part = static_cast<std::uint64_t>(ns % perSecond);
  const std::uint64_t played = whole * sampleRate_ + (part * sampleRate_ + perSecond / 2) / perSecond;
  return played >= sinceStart_ ? 0 : sinceStart_ - played;
}

std::optional<AudioPacer::Clock::time_point> AudioPacer::count(std::size_t frames) {
  written_ += frames;
  sinceStart_ += frames;
  if (sinceStart_ <= bufferFrames_) return std::nullopt;
  const Clock::time_point now = time_.now();
  if (now > at(sinceStart_)) {
    // Fell behind by more than the buffer: an underrun. Start again.
    start_ = now;
    sinceStart_ = 0;
    return std::nullopt;
  }
  // Room enough already (more than a buffer written, but played down to a
  // buffer by now), or full: then it waits to play down to the low mark.
  if (at(sinceStart_ - bufferFrames_) <= now) return std::nullopt;
  return at(sinceStart_ - lowFrames_);
}

void AudioPacer::waitUntil(Clock::time_point due) {
  for (Clock::time_point now = time_.now(); now < due; now = time_.now()) time_.sleepFor(due - now);
}

}  // namespace vorna
