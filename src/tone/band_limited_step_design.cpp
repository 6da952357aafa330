#include "tone/band_limited_step_design.h"

#include <cmath>
#include <numbers>

namespace vorna {
namespace {

// Modified Bessel function of the first kind, order 0, by its power series
// (converges quickly for the arguments a Kaiser window needs).
double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarterSquare = x * x / 4.0;
  for (int k = 1; k < 200; ++k) {
    term *= quarterSquare / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// The impulse response whose integral is the step: sinc cut off at half the
// sample rate, under a Kaiser window spanning +-halfWidth samples.
double kernel(double u) {
  constexpr double half = BandLimitedStep::halfWidth;
  const double r = u / half;
  if (r <= -1.0 || r >= 1.0) return 0.0;
  // The window's scale is the same for every point: computed once.
  static const double windowScale = besselI0(BandLimitedStep::kaiserBeta);
  const double window = besselI0(BandLimitedStep::kaiserBeta * std::sqrt(1.0 - r * r)) / windowScale;
  const double pu = std::numbers::pi * u;
  const double sinc = std::abs(u) < 1e-12 ? 1.0 : std::sin(pu) / pu;
  return sinc * window;
}

// Integral of the kernel over [a, b] by 8-point Gauss-Legendre; the kernel
// is smooth, so this is exact to rounding for intervals of 1/phases.
double integrate(double a, double b) {
  static constexpr double nodes[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
  static constexpr double weights[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
  const double mid = (a + b) / 2.0;
  const double radius = (b - a) / 2.0;
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    sum += weights[i] * (kernel(mid - radius * nodes[i]) + kernel(mid + radius * nodes[i]));
  }
  return sum * radius;
}

}  // namespace

std::vector<BandLimitedStep::Tap> designBandLimitedStepTable() {
  constexpr int halfWidth = BandLimitedStep::halfWidth;
  constexpr int taps = BandLimitedStep::taps;
  constexpr int phases = BandLimitedStep::phases;
  std::vector<BandLimitedStep::Tap> table(static_cast<std::size_t>(phases) * taps);
  // cumulative[i]: the step at y = -halfWidth + i / phases.
  const std::size_t points = static_cast<std::size_t>(taps) * phases + 1;
  std::vector<double> cumulative(points, 0.0);
  for (std::size_t i = 1; i < points; ++i) {
    const double a = -halfWidth + static_cast<double>(i - 1) / phases;
    const double b = -halfWidth + static_cast<double>(i) / phases;
    cumulative[i] = cumulative[i - 1] + integrate(a, b);
  }
  const double total = cumulative.back();

  // Row j is the edge offset x = j / phases; tap k lies at y = k + 1 - x
  // from the edge when counted from -halfWidth, i.e. grid point
  // (k + 1) * phases - j. The ideal step it is measured against is 1 from
  // tap halfWidth (sample m + 1) on.
  auto residual = [&](int j, int k) {
    const std::size_t i = static_cast<std::size_t>(k + 1) * phases - static_cast<std::size_t>(j);
    return cumulative[i] / total - (k >= halfWidth ? 1.0 : 0.0);
  };
  for (int j = 0; j < phases; ++j) {
    for (int k = 0; k < taps; ++k) {
      const double here = residual(j, k);
      const double next = residual(j + 1, k);
      BandLimitedStep::Tap& tap = table[static_cast<std::size_t>(j) * taps + static_cast<std::size_t>(k)];
      tap.value = static_cast<float>(here);
      tap.slope = static_cast<float>(next - here);
    }
  }
  return table;
}

}  // namespace vorna
