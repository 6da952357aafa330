#include "tone/square_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/audio_analysis.h"

namespace vorna {
namespace {

constexpr double rate = 48000.0;
constexpr int latency = SquareSynth::latencySamples;

std::vector<std::int16_t> render(SquareSynth& synth, std::size_t frames) {
  std::vector<std::int16_t> out(frames);
  synth.render(out.data(), frames);
  return out;
}

// A note that started at sample 0, with the onset edge skipped.
std::vector<std::int16_t> steadyNote(double hz, std::size_t frames, bool dither = true) {
  SquareSynth synth(rate);
  synth.setDither(dither);
  synth.setFrequency(hz);
  render(synth, 4 * latency);
  return render(synth, frames);
}

TEST(SquareSynthPitch, FittedZeroCrossingsWithinAHundredthOfACent) {
  for (double hz : {131.0, 262.0, 440.0, 740.0, 1397.0, 1976.0, 3323.0, 3951.0}) {
    SCOPED_TRACE(hz);
    const auto note = steadyNote(hz, 96000);
    const double measured = test::fittedFrequency(note.data(), note.size(), rate);
    EXPECT_LT(std::abs(test::centsBetween(measured, hz)), 0.01) << "measured " << measured << " Hz";
  }
}

TEST(SquareSynthPitch, AnotherSampleRateKeepsThePitch) {
  SquareSynth synth(44100.0);
  synth.setFrequency(880.0);
  render(synth, 4 * latency);
  const auto note = render(synth, 88200);
  EXPECT_LT(std::abs(test::centsBetween(test::fittedFrequency(note.data(), note.size(), 44100.0), 880.0)), 0.01);
}

// Worst line that is no harmonic, below 20 kHz, on the 16-bit samples of a
// long note: at least 100 dB under the fundamental.
TEST(SquareSynthAliasing, EveryAliasAtLeast100DbUnderTheFundamental) {
  for (double hz : {131.0, 740.0, 1976.0, 3520.0, 3951.0}) {
    SCOPED_TRACE(hz);
    const auto note = steadyNote(hz, 1 << 18);
    const auto report = test::measureAliases(note.data(), note.size(), rate, hz);
    EXPECT_LE(report.worstLineDb, -100.0) << "at " << report.worstLineHz << " Hz";
    // The fundamental of a square of level L is 4/pi L: -9.9 dBFS at -12 dBFS.
    EXPECT_NEAR(report.fundamentalDb, -9.9, 0.3);
  }
}

// Plain rounding of a wave whose samples repeat every 150 (3520 Hz) piles
// the rounding error onto a few lines about 96 dB down; the dither is what
// spreads it. This keeps the measurement honest: it does see such lines.
TEST(SquareSynthAliasing, WithoutDitherTheRoundingShowsAsLines) {
  const auto note = steadyNote(3520.0, 1 << 18, false);
  const auto report = test::measureAliases(note.data(), note.size(), rate, 3520.0);
  EXPECT_GT(report.worstLineDb, -100.0);
}

TEST(SquareSynthLevel, MinusTwelveDbfsAndNeverClipping) {
  // Every pitch from the lowest to the highest octave, switched at random
  // sample offsets and straight from one pitch to the next.
  std::vector<double> pitches;
  for (double hz = 65.0; hz < 4200.0; hz *= 1.0594630943592953) pitches.push_back(std::round(hz));
  SquareSynth synth(rate);
  std::int16_t peak = 0;
  std::size_t step = 37;
  for (double hz : pitches) {
    synth.setFrequency(hz);
    for (const auto s : render(synth, step))
      peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(s)));
    step = step * 7 % 401 + 13;
    if (step % 3 == 0) synth.setFrequency(0.0);
    for (const auto s : render(synth, step))
      peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(s)));
  }
  EXPECT_LT(peak, 32767);
  // Band-limited overshoot (about 9 % at a lone edge, more where the edges
  // of the highest notes crowd together) stays well under full scale.
  EXPECT_LT(peak, SquareSynth::defaultLevel * 1.25);

  const auto note = steadyNote(440.0, 48000);
  double sum = 0.0;
  for (const auto s : note) sum += static_cast<double>(s) * s;
  const double rmsDb = 20.0 * std::log10(std::sqrt(sum / static_cast<double>(note.size())) / 32768.0);
  EXPECT_NEAR(rmsDb, -12.0, 0.3);
}

TEST(SquareSynthSilence, SilenceIsExactlyZeroBeforeAndAfterANote) {
  SquareSynth synth(rate);
  for (const auto s : render(synth, 1000)) ASSERT_EQ(s, 0);
  synth.setFrequency(1976.0);
  render(synth, 5003);
  synth.setFrequency(0.0);
  const auto after = render(synth, 4000);
  // The stopping edge fades out over the step's width; after that nothing.
  for (std::size_t i = 2 * latency + 1; i < after.size(); ++i) ASSERT_EQ(after[i], 0) << "sample " << i;
  EXPECT_TRUE(synth.quiet());
  // Notes whose steps cancel exactly leave no residue either.
  for (int i = 0; i < 50; ++i) {
    synth.setFrequency(131.0 + 61.0 * i);
    render(synth, static_cast<std::size_t>(7 + i));
    synth.setFrequency(0.0);
    render(synth, static_cast<std::size_t>(3 + i % 5));
  }
  render(synth, 2 * latency + 1);
  for (const auto s : render(synth, 2000)) ASSERT_EQ(s, 0);
}

// A note set at sample S starts as a band-limited step centred on S (plus
// the fixed latency) and stops the same way; between them it is the wave.
TEST(SquareSynthEdges, StartAndStopAreStepsCentredOnTheirSample) {
  struct Case {
    double hz;
    std::size_t start;
    std::size_t length;
  };
  for (const Case c : {Case{740.0, 1000, 20960}, Case{131.0, 333, 2220}, Case{3951.0, 80, 80 * 15}}) {
    SCOPED_TRACE(c.hz);
    SquareSynth synth(rate);
    auto out = render(synth, c.start);
    synth.setFrequency(c.hz);
    const auto sounding = render(synth, c.length);
    out.insert(out.end(), sounding.begin(), sounding.end());
    // The level just before the stop: high in the first half of a cycle.
    const double cycles = static_cast<double>(c.length) * c.hz / rate;
    const double before = cycles - std::floor(cycles) < 0.5 ? SquareSynth::defaultLevel : -SquareSynth::defaultLevel;
    synth.setFrequency(0.0);
    const auto tail = render(synth, 4 * latency);
    out.insert(out.end(), tail.begin(), tail.end());

    const double onset = test::firstCrossing(out.data(), c.start, c.start + 2 * latency, SquareSynth::defaultLevel / 2);
    EXPECT_NEAR(onset, static_cast<double>(c.start + latency), 0.1);
    const std::size_t stop = c.start + c.length;
    const double offset = test::firstCrossing(out.data(), stop + latency - 3, stop + latency + 3, before / 2);
    EXPECT_NEAR(offset, static_cast<double>(stop + latency), 0.1);
  }
}

}  // namespace
}  // namespace vorna
