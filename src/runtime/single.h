#pragma once
// The number model. Every numeric variable of the quiz is a Single (IEEE 754
// binary32); numeric values of texts are Doubles (binary64). All arithmetic
// goes through these two types so that the rules hold everywhere:
//   - Single op Single is computed in single precision, rounded to nearest;
//   - an operation with a Double operand widens the other exactly and is
//     computed in double precision; the result is a Double;
//   - storing a Double into a Single rounds to nearest (Single::from);
//   - a result too large for its format raises error 6; a result too small
//     to be normal becomes 0 (no subnormals);
//   - division by zero raises error 11.
// The build forbids contraction (-ffp-contract=off) and fast-math, and
// x86-64 computes float in SSE registers, so each C++ operation below is one
// correctly rounded IEEE operation.

#include <cmath>
#include <compare>
#include <cstdint>

#include "runtime/run_time_error.h"

namespace vorna {

namespace detail {
template <typename F>
inline F checkedResult(F r) {
  if (std::isinf(r)) raiseError(errorNumber::overflow);
  if (std::fpclassify(r) == FP_SUBNORMAL) return F(0);
  return r;
}
}  // namespace detail

class Double;

class Single {
 public:
  constexpr Single() = default;
  // Whole numbers in the quiz's ranges are exact in single precision.
  constexpr explicit Single(int whole) : v_(static_cast<float>(whole)) {}
  // A float literal that is already a single (for instance 0.3f).
  static constexpr Single exactly(float f) {
    Single s;
    s.v_ = f;
    return s;
  }
  // Storing a double into a single: rounded to nearest; error 6 when too
  // large; 0 when too small to be normal.
  static Single from(double d) {
    // Values at or beyond the midpoint between the largest single and the
    // next power of two round to infinity; refuse them before converting
    // so the conversion itself is always in range.
    constexpr double roundsToInfinity = 0x1.ffffffp127;
    if (!(std::fabs(d) < roundsToInfinity)) raiseError(errorNumber::overflow);
    return exactly(detail::checkedResult(static_cast<float>(d)));
  }
  static Single from(Double d);

  constexpr float value() const { return v_; }
  constexpr double widened() const { return static_cast<double>(v_); }

  friend Single operator+(Single a, Single b) { return exactly(detail::checkedResult(a.v_ + b.v_)); }
  friend Single operator-(Single a, Single b) { return exactly(detail::checkedResult(a.v_ - b.v_)); }
  friend Single operator*(Single a, Single b) { return exactly(detail::checkedResult(a.v_ * b.v_)); }
  friend Single operator/(Single a, Single b) {
    if (b.v_ == 0.0f) raiseError(errorNumber::divisionByZero);
    return exactly(detail::checkedResult(a.v_ / b.v_));
  }
  Single operator-() const { return exactly(-v_); }

  friend constexpr bool operator==(Single a, Single b) { return a.v_ == b.v_; }
  friend constexpr std::partial_ordering operator<=>(Single a, Single b) { return a.v_ <=> b.v_; }

 private:
  float v_ = 0.0f;
};

class Double {
 public:
  constexpr Double() = default;
  constexpr explicit Double(double d) : v_(d) {}
  // A single widened exactly.
  constexpr Double(Single s) : v_(s.widened()) {}  // NOLINT: widening is the rule

  constexpr double value() const { return v_; }

  friend Double operator+(Double a, Double b) { return Double(detail::checkedResult(a.v_ + b.v_)); }
  friend Double operator-(Double a, Double b) { return Double(detail::checkedResult(a.v_ - b.v_)); }
  friend Double operator*(Double a, Double b) { return Double(detail::checkedResult(a.v_ * b.v_)); }
  friend Double operator/(Double a, Double b) {
    if (b.v_ == 0.0) raiseError(errorNumber::divisionByZero);
    return Double(detail::checkedResult(a.v_ / b.v_));
  }
  Double operator-() const { return Double(-v_); }

  friend constexpr bool operator==(Double a, Double b) { return a.v_ == b.v_; }
  friend constexpr std::partial_ordering operator<=>(Double a, Double b) { return a.v_ <=> b.v_; }

 private:
  double v_ = 0.0;
};

inline Single Single::from(Double d) { return from(d.value()); }

// Mixed operations widen the Single and give a Double.
inline Double operator+(Single a, Double b) { return Double(a) + b; }
inline Double operator+(Double a, Single b) { return a + Double(b); }
inline Double operator-(Single a, Double b) { return Double(a) - b; }
inline Double operator-(Double a, Single b) { return a - Double(b); }
inline Double operator*(Single a, Double b) { return Double(a) * b; }
inline Double operator*(Double a, Single b) { return a * Double(b); }
inline Double operator/(Single a, Double b) { return Double(a) / b; }
inline Double operator/(Double a, Single b) { return a / Double(b); }
inline bool operator==(Single a, Double b) { return Double(a) == b; }
inline std::partial_ordering operator<=>(Single a, Double b) { return Double(a) <=> b; }

// The greatest whole number not above v, as a Single. A Double argument is
// first rounded to a Single (which may raise error 6).
Single floorOf(Single v);
Single floorOf(Double v);

// The nearest whole number, ties to even, as a 16-bit signed integer;
// error 6 outside -32768..32767.
std::int16_t roundToInteger(Single v);
std::int16_t roundToInteger(Double v);

}  // namespace vorna
