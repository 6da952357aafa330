#pragma once
// A band-limited square wave built from steps: every edge (the wave's own
// flips, and the steps where a note starts or stops) is a band-limited step
// placed at its exact fractional time, so nothing aliases and nothing
// clicks beyond a band-limited step. The output is 16-bit with triangular
// dither; silence is exactly 0. Pure: no threads, no clock, no device.
//
// Every change set at a sample takes effect at that sample; the output
// runs latencySamples behind, the same for every event, so durations are
// exact.

#include <array>
#include <cstddef>
#include <cstdint>

#include "tone/band_limited_step.h"

namespace vorna {

class SquareSynth {
 public:
  // The square's level: -12 dBFS, well clear of clipping even with the
  // band-limited overshoot at every edge (about 9 %) and the dither.
  static constexpr double defaultLevel = 8231.0;
  static constexpr int latencySamples = BandLimitedStep::halfWidth;

  explicit SquareSynth(double sampleRate, double level = defaultLevel, std::uint64_t ditherSeed = 0x9E3779B97F4A7C15u);

  // Sounds frequencyHz from the next sample to be rendered, 0 for silence.
  // From silence the wave starts at the beginning of its high half; from
  // another pitch the phase runs on.
  void setFrequency(double frequencyHz);
  double frequency() const { return frequency_; }

  // Renders the next frames samples.
  void render(std::int16_t* out, std::size_t frames);

  // Samples rendered so far (the sample at which the next change acts).
  std::uint64_t samplePosition() const { return position_; }
  // True when the wave is silent and no edge is still fading out, so every
  // further sample is 0 until the next note.
  bool quiet() const { return level_ == 0.0 && tailLeft_ == 0; }

  // Triangular dither of +-1 LSB on every sample that is not silence. On by
  // default; off only to show what plain rounding does.
  void setDither(bool on) { dither_ = on; }

 private:
  // A power of two well above the taps, so that an edge's taps seldom wrap.
  static constexpr std::size_t ringSize = 1024;
  static constexpr std::size_t ringMask = ringSize - 1;

  void addEdge(double offset, double delta);
  void renderOne(std::int16_t* out);
  double nextDither();

  const BandLimitedStep& step_;
  double sampleRate_;
  double amplitude_;
  double frequency_ = 0.0;
  double increment_ = 0.0;  // cycles per sample
  double phase_ = 0.0;      // in cycles, 0..1: high half below 0.5
  double level_ = 0.0;      // the ideal wave's level now: +-amplitude or 0
  double settled_ = 0.0;    // the ideal wave's level at the sample being emitted
  std::uint64_t position_ = 0;
  int tailLeft_ = 0;  // samples until the last edge has left the output
  bool dither_ = true;
  std::uint64_t random_;
  // Band-limited corrections per sample. Single precision is ample: its
  // rounding stays near a thousandth of the output's last bit.
  std::array<float, ringSize> residual_{};
  std::array<double, ringSize> jump_{};  // ideal steps per sample
};

}  // namespace vorna
