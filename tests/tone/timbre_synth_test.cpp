#include "tone/timbre_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "tone/pitch_table.h"
#include "tone/sample_clock.h"

namespace vorna {
namespace {

constexpr double rate = 48000.0;
constexpr int latency = TimbreSynth::latencySamples;
constexpr std::size_t lead = 100;          // silence before each note
constexpr std::size_t quizNote = 262 * 80;  // the quiz's note, 262 ticks at 48 kHz
const int envelope = static_cast<int>(std::lround(TimbreVoice::envelopeSeconds * rate));

constexpr std::array synthesised = {Timbre::sine, Timbre::triangle, Timbre::sawtooth, Timbre::pluck, Timbre::piano};

// Every note of the quiz's range, 131 to 3951 Hz.
std::vector<double> everyNote() {
  std::vector<double> notes;
  for (int octave = 1; octave <= 5; ++octave) {
    for (int semitone = 0; semitone < semitonesPerOctave; ++semitone) notes.push_back(noteHertz(semitone, octave));
  }
  return notes;
}

// A note of length samples set at sample lead, and tail samples after it.
std::vector<std::int16_t> note(Timbre timbre, double hz, std::size_t length, std::size_t tail = 4000,
                               bool dither = true) {
  TimbreSynth synth(rate, timbre);
  synth.setDither(dither);
  std::vector<std::int16_t> out(lead + length + tail);
  synth.render(out.data(), lead);
  synth.setFrequency(hz);
  synth.render(out.data() + lead, length);
  synth.setFrequency(0.0);
  synth.render(out.data() + lead + length, tail);
  EXPECT_TRUE(synth.quiet());
  return out;
}

double rmsDb(const std::int16_t* samples, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return 10.0 * std::log10(sum / static_cast<double>(count));
}

std::string nameOf(Timbre t) { return std::string(timbreName(t)); }

TEST(TimbrePitch, EveryNoteOfTheRangeWithinATenthOfACentInEveryTimbre) {
  double worst = 0.0;
  for (const Timbre timbre : synthesised) {
    for (const double hz : everyNote()) {
      SCOPED_TRACE(nameOf(timbre) + " " + std::to_string(hz));
      const auto out = note(timbre, hz, quizNote);
      // The note between its attack and its release.
      const std::size_t from = lead + latency + static_cast<std::size_t>(envelope);
      const double measured = test::phaseSlopeFrequency(out.data() + from, quizNote - envelope, rate, hz);
      const double cents = test::centsBetween(measured, hz);
      worst = std::max(worst, std::abs(cents));
      EXPECT_LT(std::abs(cents), 0.1) << "measured " << measured << " Hz";
    }
  }
  RecordProperty("worst_cents", std::to_string(worst));
  std::printf("worst pitch error %.4f cents\n", worst);
}

TEST(TimbreLoudness, EveryTimbreWithinOneDbOfTheSquareOverTheQuizsNote) {
  double low = 0.0, high = 0.0;
  for (const double hz : everyNote()) {
    const auto square = note(Timbre::square, hz, quizNote);
    const double reference = rmsDb(square.data() + lead + latency, quizNote);
    for (const Timbre timbre : synthesised) {
      SCOPED_TRACE(nameOf(timbre) + " " + std::to_string(hz));
      const auto out = note(timbre, hz, quizNote);
      const double db = rmsDb(out.data() + lead + latency, quizNote) - reference;
      low = std::min(low, db);
      high = std::max(high, db);
      EXPECT_LT(std::abs(db), 1.0);
    }
  }
  std::printf("loudness against the square: %.2f to %.2f dB\n", low, high);
}

}  // namespace
}  // namespace vorna
