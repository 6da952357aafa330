#include "runtime/single.h"

#include <cmath>

namespace vorna {

Single floorOf(Single v) { return Single::exactly(std::floor(v.value())); }

Single floorOf(Double v) { return floorOf(Single::from(v)); }

namespace {

// Nearest whole number, ties to even, without depending on the current
// rounding mode. Exact for every finite value: below 2^52 the difference
// v - floor(v) is exact, and above it v is already whole.
double nearestEven(double v) {
  double lower = std::floor(v);
  double fraction = v - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

std::int16_t toInt16(double whole) {
  // The negated test also refuses NaN.
  if (!(whole >= -32768.0 && whole <= 32767.0)) raiseError(errorNumber::overflow);
  return static_cast<std::int16_t>(whole);
}

}  // namespace

std::int16_t roundToInteger(Single v) { return toInt16(nearestEven(v.widened())); }

std::int16_t roundToInteger(Double v) { return toInt16(nearestEven(v.value())); }

}  // namespace vorna
