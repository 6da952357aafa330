#include "tone/timbre_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/fake_instrument.h"
#include "support/timbre_note.h"
#include "tone/pitch_table.h"
#include "tone/sample_clock.h"

namespace vorna {
namespace {

constexpr double rate = 48000.0;
constexpr int latency = TimbreSynth::latencySamples;
constexpr std::size_t lead = 100;           // silence before each note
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
  const auto out = test::renderNote(synth, hz, lead, length, tail);
  EXPECT_TRUE(synth.quiet());
  return out;
}

using test::rmsDb;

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

TEST(TimbreLoudness, EveryTimbreWithinOneDbOfTheSquareOverTheQuizsNoteAndNeverClipping) {
  double low = 0.0, high = 0.0;
  int worstPeak = 0;
  for (const double hz : everyNote()) {
    const auto square = note(Timbre::square, hz, quizNote);
    const double reference = rmsDb(square.data() + lead + latency, quizNote);
    for (const Timbre timbre : synthesised) {
      SCOPED_TRACE(nameOf(timbre) + " " + std::to_string(hz));
      const auto out = note(timbre, hz, quizNote);
      const double db = rmsDb(out.data() + lead + latency, quizNote) - reference;
      // And never near clipping.
      int peak = 0;
      for (const std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
      EXPECT_LT(peak, 30000);
      worstPeak = std::max(worstPeak, peak);
      low = std::min(low, db);
      high = std::max(high, db);
      EXPECT_LT(std::abs(db), 1.0);
    }
  }
  std::printf("loudness against the square: %.2f to %.2f dB\n", low, high);
}

// The measurement sees a fifth of a cent: a sine tuned that far off is
// found that far off.
TEST(TimbrePitch, TheMeasurementSeesAFifthOfACent) {
  for (const double hz : {131.0, 3951.0}) {
    const double off = hz * std::exp2(0.2 / 1200.0);
    const auto out = note(Timbre::sine, off, quizNote);
    const double measured = test::phaseSlopeFrequency(out.data() + lead + 200, quizNote - 200, rate, hz);
    EXPECT_NEAR(test::centsBetween(measured, hz), 0.2, 0.01);
  }
}

// The worst line that is none of the timbre's own partials, below 20 kHz,
// on the 16-bit samples. The sustained waves: 2^18 samples, at least 100 dB
// under the fundamental, as the square. The struck string: its first 2^15
// samples, its stretched partials expected. The plucked string: the same,
// its partials where its loop resonates, with a guard of 4 % of the
// pitch for the skirts its faster decay spreads.
TEST(TimbreAliasing, NoLineBesidesTheTimbresOwnPartialsAboveTheFloor) {
  struct Case {
    Timbre timbre;
    double limitDb;
  };
  for (const Case c : {Case{Timbre::sine, -100.0}, Case{Timbre::triangle, -100.0}, Case{Timbre::sawtooth, -100.0},
                       Case{Timbre::piano, -100.0}, Case{Timbre::pluck, -100.0}}) {
    double worst = -300.0;
    for (const double hz : {131.0, 740.0, 1976.0, 3520.0, 3951.0}) {
      SCOPED_TRACE(nameOf(c.timbre) + " " + std::to_string(hz));
      const std::size_t from = lead + latency + 200;
      const bool sustained = c.timbre != Timbre::piano && c.timbre != Timbre::pluck;
      const std::size_t count = sustained ? 1u << 18 : 1u << 15;
      const auto out = note(c.timbre, hz, count + 400);
      test::AliasReport report;
      if (sustained) {
        report = test::measureAliases(out.data() + from, count, rate, hz);
      } else if (c.timbre == Timbre::piano) {
        report = test::measureAliasesBesides(out.data() + from, count, rate, TimbreVoice::pianoPartials(hz, rate),
                                             20000, 40);
      } else {
        report = test::measureAliasesBesides(out.data() + from, count, rate, TimbreVoice::pluckPartials(hz, rate),
                                             20000, std::max(40.0, 0.04 * hz));
      }
      EXPECT_LE(report.worstLineDb, c.limitDb) << "at " << report.worstLineHz << " Hz";
      worst = std::max(worst, report.worstLineDb);
    }
    std::printf("%s: worst line %.1f dB under the fundamental\n", nameOf(c.timbre).c_str(), -worst);
  }
}

// The measurement is not blind: a sawtooth computed naively, sample by
// sample, shows its aliases far above the floor.
TEST(TimbreAliasing, ANaiveSawtoothFails) {
  std::vector<std::int16_t> naive(1 << 18);
  double phase = 0.0;
  for (auto& s : naive) {
    s = static_cast<std::int16_t>(std::lround(14000.0 * (1.0 - 2.0 * phase)));
    phase += 3951.0 / rate;
    if (phase >= 1.0) phase -= 1.0;
  }
  EXPECT_GT(test::measureAliases(naive.data(), naive.size(), rate, 3951.0).worstLineDb, -60.0);
}

// The sound begins latencySamples after the note is set and its release
// latencySamples after it stops, each a raised cosine of the same length:
// the first sample that sounds, the last, and exact silence around them.
TEST(TimbreLength, SoundsFromTheNotesSampleToItsStopPlusTheRelease) {
  for (const Timbre timbre : synthesised) {
    for (const double hz : {131.0, 1047.0, 3951.0}) {
      for (const std::size_t length : {std::size_t{80}, std::size_t{7 * 80}, quizNote}) {
        SCOPED_TRACE(nameOf(timbre) + " " + std::to_string(hz) + " Hz, " + std::to_string(length));
        const auto out = note(timbre, hz, length, 4000, false);
        std::size_t first = out.size(), last = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
          if (out[i] != 0) {
            first = std::min(first, i);
            last = i;
          }
        }
        const std::size_t onset = lead + latency;
        EXPECT_GE(first, onset);
        EXPECT_LE(first, onset + static_cast<std::size_t>(envelope) / 4);
        const std::size_t end = lead + length + latency + static_cast<std::size_t>(envelope);
        EXPECT_LE(last, end);
        EXPECT_GE(last + static_cast<std::size_t>(envelope) / 4, end);
        // Full level between the attack and the release: the loudest
        // sample there is well above the release's last quarter.
        int peak = 0;
        for (std::size_t i = onset + envelope; i < lead + length + latency; ++i)
          peak = std::max(peak, std::abs(out[i]));
        if (length > static_cast<std::size_t>(2 * envelope)) {
          EXPECT_GT(peak, 4000);
        }
      }
    }
  }
}

// A note changed straight to another fades out while the next fades in;
// the sound never stops between them, and after the last it is silence.
TEST(TimbreLength, ALegatoChangeCrossFadesAndEveryVoiceEnds) {
  for (const Timbre timbre : synthesised) {
    SCOPED_TRACE(nameOf(timbre));
    TimbreSynth synth(rate, timbre);
    std::vector<std::int16_t> out(6000);
    for (int i = 0; i < 6; ++i) {
      synth.setFrequency(i % 2 ? 440.0 : 1319.0);
      synth.render(out.data() + static_cast<std::size_t>(i) * 80, 80);
    }
    synth.setFrequency(0.0);
    synth.render(out.data() + 480, out.size() - 480);
    double level = 0.0;
    for (std::size_t i = latency + envelope; i < 480 + latency; ++i) {
      level = std::max(level, std::abs(static_cast<double>(out[i])));
    }
    EXPECT_GT(level, 2000.0);
    EXPECT_TRUE(synth.quiet());
    for (std::size_t i = 480 + latency + envelope + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  }
}

// Pitches beyond the quiz's, from below the plucked string's lowest to
// just under half the sample rate, and straight changes between them:
// never clipped, and silence once they stop.
TEST(TimbreLength, PitchesAtTheEdgesStayInBoundsAndEnd) {
  for (const Timbre timbre : synthesised) {
    SCOPED_TRACE(nameOf(timbre));
    TimbreSynth synth(rate, timbre);
    std::vector<std::int16_t> out(4000);
    int peak = 0;
    for (const double hz : {10.0, 16.0, 20.0, 65.0, 7902.0, 12000.0, 20000.0, 23999.0, 24000.0, -5.0, 1e9}) {
      synth.setFrequency(hz);
      synth.render(out.data(), out.size());
      for (const std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    synth.setFrequency(0.0);
    synth.render(out.data(), out.size());
    EXPECT_TRUE(synth.quiet());
    EXPECT_LT(peak, 32767);
    for (std::size_t i = latency + envelope + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  }
}

// A struck or plucked string held for a minute has died away: its
// partials are dropped (never left to turn subnormal) and what follows is
// exact silence, though the note still holds.
TEST(TimbreLength, ALongHeldStringDiesAwayToExactSilence) {
  for (const Timbre timbre : {Timbre::pluck, Timbre::piano}) {
    SCOPED_TRACE(nameOf(timbre));
    TimbreSynth synth(rate, timbre);
    synth.setFrequency(131.0);
    std::vector<std::int16_t> out(48000);
    for (int second = 0; second < 60; ++second) synth.render(out.data(), out.size());
    EXPECT_FALSE(synth.quiet());
    for (const std::int16_t v : out) ASSERT_EQ(v, 0);
  }
}

// Mix takes a timbre other than the last note's every note, each of the
// six in turn at about even odds, the same ones for the same seed.
TEST(TimbreMix, EveryNoteAnotherTimbreFromItsOwnDraws) {
  auto draws = [](std::uint64_t seed) {
    TimbreSynth synth(rate, Timbre::mix, seed);
    std::vector<Timbre> seen;
    std::vector<std::int16_t> out(200);
    for (int i = 0; i < 600; ++i) {
      synth.setFrequency(440.0);
      seen.push_back(synth.noteTimbre());
      synth.render(out.data(), out.size());
      synth.setFrequency(0.0);
      synth.render(out.data(), out.size());
    }
    return seen;
  };
  const auto seen = draws(7);
  EXPECT_EQ(seen, draws(7));
  EXPECT_NE(seen, draws(8));
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]);
  for (const Timbre t : soundingTimbres) {
    const auto n = std::count(seen.begin(), seen.end(), t);
    EXPECT_GT(n, 70) << nameOf(t);
    EXPECT_LT(n, 130) << nameOf(t);
  }
}

// With an instrument of several programs, mix draws each of them as it
// draws its own timbres, never the last note's again, the same ones for
// the same seed; a program drawn is the one the instrument plays the note
// in, and only a gm note reaches the instrument.
TEST(TimbreMix, DrawsTheInstrumentsProgramsBesideItsOwnTimbres) {
  struct Drawn {
    Timbre timbre;
    int program;
    bool operator==(const Drawn&) const = default;
  };
  const std::vector<int> programs = {5, 41, 74};
  auto draws = [&](std::uint64_t seed) {
    test::FakeInstrument gm(programs);
    TimbreSynth synth(rate, Timbre::mix, seed);
    synth.setInstrument(&gm);
    std::vector<Drawn> seen;
    std::vector<std::int16_t> out(200);
    for (int i = 0; i < 900; ++i) {
      const std::size_t played = gm.played.size();
      synth.setFrequency(440.0);
      seen.push_back({synth.noteTimbre(), synth.noteProgram()});
      synth.render(out.data(), out.size());
      if (seen.back().timbre == Timbre::gm) {
        EXPECT_EQ(gm.played.size(), played + 1) << i;
        EXPECT_EQ(gm.played.back(), seen.back().program) << i;
        // The instrument's constant, at the square's level.
        EXPECT_NEAR(out.back(), 0.5 * TimbreSynth::level, 1.0) << i;
      } else {
        EXPECT_EQ(gm.played.size(), played) << i;
        EXPECT_EQ(seen.back().program, 0) << i;
      }
      synth.setFrequency(0.0);
      synth.render(out.data(), out.size());
    }
    return seen;
  };
  const auto seen = draws(7);
  EXPECT_EQ(seen, draws(7));
  EXPECT_NE(seen, draws(8));
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_FALSE(seen[i] == seen[i - 1]) << i;
  std::vector<Drawn> choices;
  for (const Timbre t : soundingTimbres) choices.push_back({t, 0});
  for (const int p : programs) choices.push_back({Timbre::gm, p});
  for (const Drawn& choice : choices) {
    const auto n = std::count(seen.begin(), seen.end(), choice);
    EXPECT_GT(n, 60) << nameOf(choice.timbre) << " " << choice.program;
    EXPECT_LT(n, 140) << nameOf(choice.timbre) << " " << choice.program;
  }
}

// Through the driver, as the program renders: the timbre set on it sounds
// at the tick's pitch, and plain square is still the square.
TEST(TimbreDriver, TheDriverSoundsTheTimbreSetOnIt) {
  for (const Timbre timbre : synthesised) {
    SCOPED_TRACE(nameOf(timbre));
    SampleClockDriver driver;
    driver.setTimbre(timbre);
    EXPECT_EQ(driver.timbre(), timbre);
    std::uint64_t tick = 0;
    driver.connect([&] {
      if (tick == 3) driver.setTone(880);
      if (tick == 3 + 262) driver.setTone(silentPitch);
      ++tick;
    });
    driver.startTicks();
    std::vector<std::int16_t> out(48000);
    driver.render(out.data(), out.size());
    const std::size_t onset = 3 * 80 + latency;
    const double measured = test::phaseSlopeFrequency(out.data() + onset + 200, quizNote - 400, rate, 880.0);
    EXPECT_LT(std::abs(test::centsBetween(measured, 880.0)), 0.1);
    for (std::size_t i = onset + quizNote + envelope + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  }
}

}  // namespace
}  // namespace vorna
