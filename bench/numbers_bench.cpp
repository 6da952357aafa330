// Cost per call of reading numerals, writing number texts and stepping the
// generator.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/number_text.h"
#include "runtime/numeric_value.h"
#include "runtime/random.h"
#include "runtime/shift_jis.h"

namespace {

using namespace vorna;

// The string is built before the loop, so only the parse is timed; DoNotOptimize keeps the unread
// result from being dropped.
void numericValueOf(benchmark::State& state, std::string text) {
  for (auto _ : state) benchmark::DoNotOptimize(numericValue(text));
}
BENCHMARK_CAPTURE(numericValueOf, short_decimal, std::string("12"));
BENCHMARK_CAPTURE(numericValueOf, key_digit, std::string("5"));
BENCHMARK_CAPTURE(numericValueOf, exponent, std::string("-1.25E+3"));
BENCHMARK_CAPTURE(numericValueOf, full_width, sjis("　１２"));
BENCHMARK_CAPTURE(numericValueOf, hex, std::string("&HFFFF"));
// 255 sevens come to about 7.8e254, beyond a float's range but within a double's.
BENCHMARK_CAPTURE(numericValueOf, window_255, std::string(255, '7'));

void numberTextOfSingle(benchmark::State& state, float value) {
  const Single v = Single::exactly(value);
  for (auto _ : state) benchmark::DoNotOptimize(numberText(v));
}
BENCHMARK_CAPTURE(numberTextOfSingle, octave, 3.0f);
// Floats here lie 2^-17 apart: this one is 8738134/131072, one step above the float nearest 200/3.
BENCHMARK_CAPTURE(numberTextOfSingle, fraction, 66.666671753f);
BENCHMARK_CAPTURE(numberTextOfSingle, exponent, 1.2e-7f);

void numberTextOfDouble(benchmark::State& state, double value) {
  const Double v(value);
  for (auto _ : state) benchmark::DoNotOptimize(numberText(v));
}
// The nearest double is 0.33333333333333331..., whose 17th digit is 1, so no tie arises as in the
// next case.
BENCHMARK_CAPTURE(numberTextOfDouble, third, 1.0 / 3.0);
// The 17th digit is an exact 5: the slow path that reads the exact expansion.
BENCHMARK_CAPTURE(numberTextOfDouble, exact_half, 1234567890123456.5);

// Uses the value of the fraction case above, so fieldText and numberText can be compared on equal
// input.
void fieldTextOf(benchmark::State& state) {
  const Single v = Single::exactly(66.666671753f);
  for (auto _ : state) benchmark::DoNotOptimize(fieldText(v));
}
BENCHMARK(fieldTextOf);

void nextRandomStep(benchmark::State& state) {
  // Outlives the loop, so each call steps on from the last one's state and construction stays
  // untimed.
  RandomGenerator g;
  const Single one(1);
  for (auto _ : state) benchmark::DoNotOptimize(g.nextRandom(one));
}
BENCHMARK(nextRandomStep);

}  // namespace
