#pragma once
// A band-limited unit step for placing square-wave edges at fractional
// sample times: the running integral of a Kaiser-windowed sinc cut off at
// half the sample rate, tabulated at many sub-sample offsets.
//
// An edge at time m + x (m a whole sample, 0 <= x < 1) touches the samples
// m - halfWidth + 1 .. m + halfWidth. residual(x, k) is what tap k (sample
// m - halfWidth + 1 + k) must add to an ideal step that jumps at sample
// m + 1, so that the sum is the band-limited step centred on m + x. The
// residual is zero outside the taps, so summing edges never drifts.
//
// The table is constant data computed when the program is built
// (band_limited_step_design.h says how), so nothing is computed at start.

#include <cstddef>
#include <span>

namespace vorna {

class BandLimitedStep {
 public:
  static constexpr int halfWidth = 32;        // samples on each side of an edge
  static constexpr int taps = 2 * halfWidth;  // samples one edge touches
  static constexpr int phases = 1024;         // sub-sample offsets tabulated
  static constexpr double kaiserBeta = 12.5;  // stopband about 120 dB down

  struct Tap {
    float value;  // residual at this row's offset
    float slope;  // change to the next row's offset
  };

  // The table (0.5 MB of constant data).
  static const BandLimitedStep& shared();

  // The tabulated taps of offset j / phases (0 <= j < phases).
  std::span<const Tap> row(int j) const { return {table_ + static_cast<std::size_t>(j) * taps, taps}; }

  // Adds delta times the residual of an edge at offset x (0 <= x < 1) to
  // the taps samples of ring starting at start, wrapping at ringSize (a
  // power of two, at least taps), interpolating linearly between the
  // tabulated offsets.
  void addResidual(double x, double delta, float* ring, std::size_t ringSize, std::size_t start) const {
    const double position = x * phases;
    int row = static_cast<int>(position);
    if (row >= phases) row = phases - 1;
    const auto frac = static_cast<float>(position - row);
    const auto scale = static_cast<float>(delta);
    const Tap* tap = &table_[static_cast<std::size_t>(row) * taps];
    start &= ringSize - 1;
    if (ringSize - start >= static_cast<std::size_t>(taps)) {
      // The usual case, with a fixed count the compiler can vectorise.
      for (std::size_t k = 0; k < static_cast<std::size_t>(taps); ++k) {
        ring[start + k] += scale * (tap[k].value + frac * tap[k].slope);
      }
      return;
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(taps); ++k) {
      ring[(start + k) & (ringSize - 1)] += scale * (tap[k].value + frac * tap[k].slope);
    }
  }

 private:
  explicit constexpr BandLimitedStep(const Tap* table) : table_(table) {}
  const Tap* table_;  // phases rows of taps
};

}  // namespace vorna
