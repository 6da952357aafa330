#pragma once
// A look-ahead peak limiter: every sample comes out lookAhead samples
// late and never above the ceiling in magnitude. Where a sample ahead
// would pass the ceiling, the gain falls in a straight line over the
// lookAhead samples before it, to just the share that brings it to the
// ceiling, and then rises back towards 1 exponentially over the release
// time (once risen within 1e-9 of 1, it is 1). Where nothing has come near
// the ceiling, each sample passes unchanged, only late. Pure; nothing is allocated after construction.

#include <array>
#include <cstddef>

namespace vorna {

class PeakLimiter {
 public:
  static constexpr std::size_t lookAhead = 32;

  PeakLimiter(double ceiling, double sampleRate, double releaseSeconds = 0.02);

  // The sample lookAhead samples before x, limited.
  double next(double x);
  // Forgets every sample taken: silence in, the gain back at 1.
  void reset();
  double ceiling() const { return ceiling_; }

 private:
  static constexpr std::size_t size = 64;  // a power of two above lookAhead
  static_assert(size > lookAhead);

  double ceiling_;
  double release_;  // the share of the distance to 1 the gain rises by each sample
  std::array<double, size> input_{};
  std::array<double, size> needed_{};  // the gain each sample needs, 1 for most
  std::size_t write_ = 0;
  std::size_t sinceLimited_ = size;  // samples since the last one above the ceiling
  double gain_ = 1.0;
};

}  // namespace vorna
