/*
 * Drives PeakLimiter one sample at a time and checks what comes out against what went in. Input i
 * leaves at output i + delay, so the comparisons shift by the look-ahead. Quiet signals must
 * survive bit for bit, loud ones must stay within the ceiling, and the gain must recover
 * afterwards.
 */
#include "tone/peak_limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vorna {
namespace {

constexpr double rate = 48000.0;
constexpr std::size_t delay = PeakLimiter::lookAhead;

std::vector<double> limited(PeakLimiter& limiter, const std::vector<double>& in) {
  std::vector<double> out;
  for (const double x : in) out.push_back(limiter.next(x));
  // Zeros push out the last delay inputs still held in the look-ahead; without them out[i + delay]
  // would run past the end.
  for (std::size_t i = 0; i < delay; ++i) out.push_back(limiter.next(0.0));
  return out;
}

// A sine of amplitude a at hz, n samples.
std::vector<double> sine(double a, double hz, std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = a * std::sin(2.0 * 3.14159265358979323846 * hz * static_cast<double>(i) / rate);
  return x;
}

TEST(PeakLimiter, BelowTheCeilingEverySamplePassesUnchangedOnlyLate) {
  PeakLimiter limiter(1.0, rate);
  const auto in = sine(0.999, 440.0, 4800);
  const auto out = limited(limiter, in);
  for (std::size_t i = 0; i < delay; ++i) EXPECT_EQ(out[i], 0.0);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i + delay], in[i]) << i;
}

TEST(PeakLimiter, NothingPassesTheCeilingAndTheGainFallsBeforeThePeak) {
  struct Case {
    std::string name;
    std::vector<double> in;
  };
  std::vector<Case> cases;
  // Keep this case first: the ramp checks below read cases[0] and its peak at sample 100.
  cases.push_back({"an impulse", std::vector<double>(200, 0.5)});
  cases.back().in[100] = -20.0;
  cases.push_back({"a loud sine", sine(6.0, 3000.0, 4800)});
  cases.push_back({"a step", std::vector<double>(2000, 3.0)});
  std::vector<double> attack = sine(0.5, 262.0, 9600);
  // The envelope falls from 9 to 1 over 480 samples, so the amplitude starts at 4.5 and settles at
  // 0.5.
  for (std::size_t i = 0; i < 480; ++i) attack[i] *= 8.0 * (1.0 - static_cast<double>(i) / 480.0) + 1.0;
  cases.push_back({"a struck note", attack});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeakLimiter limiter(1.0, rate);
    const auto out = limited(limiter, c.in);
    double peak = 0.0;
    for (const double v : out) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 1.0);
    // Guards against lowering more than needed.
    EXPECT_GT(peak, 0.99);
  }
  // The impulse: brought down to the ceiling, the samples before it down a
  // straight ramp over the look-ahead (none lowered before that).
  PeakLimiter limiter(1.0, rate);
  const auto out = limited(limiter, cases[0].in);
  EXPECT_DOUBLE_EQ(out[100 + delay], -1.0);
  EXPECT_EQ(out[99], 0.5);
  EXPECT_LT(out[100], 0.5);
  // The peak needs a gain of 1/20 = 0.05; d samples earlier it is 0.05 + 0.95 * d / (delay + 1),
  // reaching 1 at out[99].
  EXPECT_NEAR(out[100 + delay / 2], 0.5 * (0.05 + 0.95 * (delay / 2) / (delay + 1.0)), 1e-12);
}

TEST(PeakLimiter, TheGainRisesBackToOneAndResetForgetsEverything) {
  PeakLimiter limiter(1.0, rate, 0.02);
  std::vector<double> in = sine(0.5, 440.0, 96000);
  in[10] = 50.0;
  const auto out = limited(limiter, in);
  // 20 ms after the peak the gain has made up most of the way; a second
  // after, it is 1 exactly.
  EXPECT_LT(std::abs(out[10 + delay + 960]), 0.5);
  for (std::size_t i = 48000; i < in.size(); ++i) ASSERT_EQ(out[i + delay], in[i]) << i;
  // Leaves a loud sample inside the look-ahead, which would pull down the next signal if reset
  // kept it.
  limiter.next(50.0);
  limiter.reset();
  const auto again = limited(limiter, sine(0.999, 440.0, 100));
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(again[i + delay], sine(0.999, 440.0, 100)[i]);
}

}  // namespace
}  // namespace vorna
