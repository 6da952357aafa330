#include "tone/square_synth.h"

#include <algorithm>
#include <cmath>

#include "tone/square_edges.h"

namespace vorna {

SquareSynth::SquareSynth(double sampleRate, double level, std::uint64_t ditherSeed)
    : step_(BandLimitedStep::shared()), sampleRate_(sampleRate), amplitude_(level), random_(ditherSeed | 1u) {}

void SquareSynth::setFrequency(double frequencyHz) {
  if (frequencyHz < 0.0 || !std::isfinite(frequencyHz)) frequencyHz = 0.0;
  // Above half the sample rate nothing of a square can be heard or shown.
  if (frequencyHz >= sampleRate_ / 2.0) frequencyHz = 0.0;
  if (frequencyHz == 0.0) {
    if (level_ != 0.0) addEdge(0.0, -level_);
    level_ = 0.0;
    increment_ = 0.0;
  } else {
    if (level_ == 0.0) {
      phase_ = 0.0;
      level_ = amplitude_;
      addEdge(0.0, amplitude_);
    }
    increment_ = frequencyHz / sampleRate_;
  }
  frequency_ = frequencyHz;
}

void SquareSynth::addEdge(double offset, double delta) {
  // The edge at position_ + offset touches samples position_ - halfWidth + 1
  // .. position_ + halfWidth; the ideal step lands on position_ + 1.
  const std::uint64_t first = position_ - BandLimitedStep::halfWidth + 1;
  step_.addResidual(offset, delta, residual_.data(), ringSize, static_cast<std::size_t>(first & ringMask));
  jump_[(position_ + 1) & ringMask] += delta;
  tailLeft_ = 2 * BandLimitedStep::halfWidth + 1;
}

double SquareSynth::nextDither() {
  // xorshift64*; its top two 16-bit halves summed give a triangular
  // distribution over (-1, 1).
  random_ ^= random_ >> 12;
  random_ ^= random_ << 25;
  random_ ^= random_ >> 27;
  const std::uint64_t r = random_ * 0x2545F4914F6CDD1Du;
  const auto sum = static_cast<std::int32_t>((r >> 48) + ((r >> 32) & 0xFFFFu)) - 65535;
  return static_cast<double>(sum) * (1.0 / 65536.0);
}

void SquareSynth::renderOne(std::int16_t* out) {
  // The wave's own edges inside this sample period.
  if (increment_ > 0.0)
    stepSquarePeriod(phase_, increment_, level_, [this](double used, double delta) { addEdge(used, delta); });

  // Emit the sample halfWidth behind: no later edge can touch it any more.
  const std::size_t slot = static_cast<std::size_t>(position_ - BandLimitedStep::halfWidth) & ringMask;
  settled_ += jump_[slot];
  const double value = settled_ + residual_[slot];
  jump_[slot] = 0.0;
  residual_[slot] = 0.0f;
  if (tailLeft_ > 0) --tailLeft_;

  if (value == 0.0 && settled_ == 0.0) {
    *out = 0;
  } else {
    // Rounded to nearest: shifted positive, truncation is floor.
    const double shifted = value + (dither_ ? nextDither() : 0.0) + 32768.5;
    const double clamped = shifted < 0.0 ? 0.0 : shifted > 65535.0 ? 65535.0 : shifted;
    *out = static_cast<std::int16_t>(static_cast<std::int32_t>(clamped) - 32768);
  }
  ++position_;
}

void SquareSynth::render(std::int16_t* out, std::size_t frames) {
  if (quiet()) {
    // Nothing sounds and every correction has left the ring: zeros.
    std::fill(out, out + frames, std::int16_t{0});
    position_ += frames;
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) renderOne(out + i);
}

}  // namespace vorna
