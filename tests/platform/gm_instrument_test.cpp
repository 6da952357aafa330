#include "platform/audio/gm_instrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/sound_font.h"
#include "support/audio_analysis.h"
#include "support/timbre_note.h"
#include "tone/pitch_table.h"
#include "tone/sample_clock.h"
#include "tone/timbre_synth.h"

namespace vorna {
namespace {

constexpr unsigned rate = 48000;
constexpr const char* timGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr std::size_t lead = 1000;
constexpr std::size_t quizNote = 262 * 80;  // the quiz's note, 262 ticks at 48 kHz

// TimGM6mb through FluidSynth, or why not (the test is then skipped).
class GmTest : public ::testing::Test {
 protected:
  GmInstrumentResult open(int program) {
    const FluidLibraryResult& library = fluidLibrary();
    if (library.library == nullptr) return {nullptr, library.error};
    if (!findSoundFont(std::string(timGm)).path) return {nullptr, "TimGM6mb.sf2 (timgm6mb-soundfont) is not installed"};
    return makeGmInstrument(*library.library, timGm, program, rate);
  }
};

#define OPEN_OR_SKIP(name, program)                 \
  GmInstrumentResult name = open(program);          \
  if (!name.instrument) GTEST_SKIP() << name.error; \
  static_assert(true)

// A note of length samples through the tone generator's synthesiser, set at
// sample lead, and tail samples after it.
std::vector<std::int16_t> note(Timbre timbre, Instrument* instrument, double hz, std::size_t length,
                               std::size_t tail = 24000, bool dither = true) {
  TimbreSynth synth(rate, timbre);
  synth.setInstrument(instrument);
  synth.setDither(dither);
  return test::renderNote(synth, hz, lead, length, tail);
}

using test::rmsDb;

// Pitch by the phase of the fundamental over the held part of the note.
double centsOff(const std::vector<std::int16_t>& out, double hz) {
  const std::size_t from = lead + 2400;  // past the attack
  const double measured = test::phaseSlopeFrequency(out.data() + from, quizNote - 2400, rate, hz);
  return test::centsBetween(measured, hz);
}

TEST_F(GmTest, ProgramsWithinThreeCentsOfTheTableAtEveryNoteOfTheRange) {
  // Three of TimGM6mb's programs within the bound (bench/gm_pitch_survey
  // measures them all): clean electric guitar, fingered bass, lead bass. At
  // every note 131 to 3951 Hz, tuned to the table's whole-hertz pitch, not
  // to equal temperament; the rest of the error is the samples' own.
  for (const int program : {28, 34, 88}) {
    OPEN_OR_SKIP(gm, program);
    double worst = 0.0;
    for (int octave = 1; octave <= 5; ++octave) {
      for (int semitone = 0; semitone < semitonesPerOctave; ++semitone) {
        const double hz = noteHertz(semitone, octave);
        SCOPED_TRACE("program " + std::to_string(program) + " " + std::to_string(hz) + " Hz");
        const double cents = centsOff(note(Timbre::gm, gm.instrument.get(), hz, quizNote), hz);
        worst = std::max(worst, std::abs(cents));
        EXPECT_LT(std::abs(cents), 3.0);
      }
    }
    std::printf("program %d: worst %.2f cents\n", program, worst);
  }
}

TEST_F(GmTest, LoudnessWithinOneDbOfTheSquareOverTheQuizsNoteAndNeverClipping) {
  // Sustained programs (church organ, flute) and ones whose sharp attack
  // passes full scale at the square's loudness (acoustic grand piano,
  // marimba, steel-string guitar): every one within 1 dB, the attacks held
  // under full scale by the limiter.
  for (const int program : {20, 74, 1, 13, 26}) {
    OPEN_OR_SKIP(gm, program);
    EXPECT_TRUE(gm.instrument->loudnessMatched(131.0, 3951.0));
    for (const double hz : {131.0, 262.0, 740.0, 1319.0, 2637.0, 3951.0}) {
      SCOPED_TRACE("program " + std::to_string(program) + " " + std::to_string(hz) + " Hz");
      const auto square = note(Timbre::square, nullptr, hz, quizNote);
      const auto played = note(Timbre::gm, gm.instrument.get(), hz, quizNote);
      const std::size_t from = lead + GmInstrument::latencySamples;
      EXPECT_NEAR(rmsDb(played.data() + from, quizNote) - rmsDb(square.data() + from, quizNote), 0.0, 1.0);
      int peak = 0;
      for (const std::int16_t v : played) peak = std::max(peak, std::abs(static_cast<int>(v)));
      EXPECT_LT(peak, 32767);
    }
  }
}

// The first sample at which out differs from silence.
std::size_t firstSound(const std::vector<std::int16_t>& out) {
  const auto found = std::find_if(out.begin(), out.end(), [](std::int16_t v) { return v != 0; });
  return static_cast<std::size_t>(found - out.begin());
}

TEST_F(GmTest, TheNoteStartsOnItsSampleWhereverItFallsInFluidSynthsBlock) {
  // A note set k samples later sounds the same samples k later, for every
  // place in FluidSynth's 64-sample block: from silence, and while the
  // previous note's release still sounds (the difference from that note
  // alone is the new note alone, shifted; the rounding of the sum aside).
  // Its first sound is latencySamples after it is set, as a synthesised
  // voice's. A church organ, held under the limiter's ceiling.
  OPEN_OR_SKIP(gm, 20);
  const double hz = 440.0;
  const std::size_t length = 80 * 37;
  const std::size_t total = lead + 200 + 2 * length + 72000;  // its release dies away in 0.7 s
  // Silence to sample lead, a note an octave below (when wanted) released
  // gap samples before the note at hz set at lead + offset, and silence to
  // the end.
  auto play = [&](std::size_t offset, bool below, bool above, std::size_t gap) {
    TimbreSynth synth(rate, Timbre::gm);
    synth.setInstrument(gm.instrument.get());
    synth.setDither(false);
    std::vector<std::int16_t> out(total);
    std::int16_t* at = out.data();
    auto render = [&](std::size_t n) {
      synth.render(at, n);
      at += n;
    };
    render(lead);
    if (below) {
      synth.setFrequency(hz / 2.0);
      render(length);
      synth.setFrequency(0.0);
      render(gap);
    }
    render(offset);
    if (above) synth.setFrequency(hz);
    render(length);
    synth.setFrequency(0.0);
    render(static_cast<std::size_t>(out.data() + out.size() - at));
    EXPECT_TRUE(synth.quiet());
    return out;
  };
  const auto alone = play(0, false, true, 0);
  const std::size_t first = firstSound(alone);
  EXPECT_GE(first, lead + GmInstrument::latencySamples);
  EXPECT_LT(first, lead + GmInstrument::latencySamples + 8);
  for (const std::size_t k : {1u, 17u, 40u, 63u, 64u, 100u}) {
    SCOPED_TRACE("set " + std::to_string(k) + " samples later");
    const auto later = play(k, false, true, 0);
    int worst = 0;
    for (std::size_t i = 0; i + k < alone.size(); ++i) worst = std::max(worst, std::abs(later[i + k] - alone[i]));
    EXPECT_EQ(worst, 0);
  }
  // What the second note adds to the first's release is the note alone
  // (the limiter and the rounding of the sum aside), best aligned at no
  // shift.
  const std::size_t gap = 100;
  for (const std::size_t k : {0u, 9u, 31u, 63u}) {
    SCOPED_TRACE("set " + std::to_string(k) + " samples after the first note's release began");
    const auto both = play(k, true, true, gap);
    const auto before = play(k, true, false, gap);
    const std::size_t at = lead + length + gap + k;
    EXPECT_GT(rmsDb(before.data() + at, 240), 20.0) << "the first note's release is over before the second";
    int best = 0;
    double bestError = 1e300;
    for (int shift = -80; shift <= 80; ++shift) {
      double error = 0.0;
      for (std::size_t i = 0; i < 4000; ++i) {
        const std::size_t j = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at + i) + shift);
        error += std::abs(static_cast<double>(both[j] - before[j]) - alone[lead + i]);
      }
      if (error < bestError) {
        bestError = error;
        best = shift;
      }
    }
    EXPECT_EQ(best, 0);
  }
}

TEST_F(GmTest, QuickNotesOverLongReleasesEverySoundingThenExactSilence) {
  // A piano's release outlasts many short notes, so every channel is
  // still sounding when a note starts: each note is still heard at its
  // pitch, nothing clips, and once all have died away the instrument is
  // quiet and its output exactly 0.
  OPEN_OR_SKIP(gm, 1);
  TimbreSynth synth(rate, Timbre::gm);
  synth.setInstrument(gm.instrument.get());
  synth.setDither(false);
  constexpr std::size_t length = 80 * 75;  // 125 ms: the pitch measurement's windows
  std::vector<double> pitches;
  for (int i = 0; i < 12; ++i) pitches.push_back(noteHertz(i * 7 % 12, 3 + 2 * (i % 2)));
  std::vector<std::int16_t> out(lead + pitches.size() * length);
  synth.render(out.data(), lead);
  for (std::size_t n = 0; n < pitches.size(); ++n) {
    synth.setFrequency(pitches[n]);
    synth.render(out.data() + lead + n * length, length);
  }
  synth.setFrequency(0.0);
  for (std::size_t n = 0; n < pitches.size(); ++n) {
    SCOPED_TRACE("note " + std::to_string(n) + " at " + std::to_string(pitches[n]) + " Hz");
    // Its fundamental by its phase over the note: where another note's
    // release dominated, the measurement would land elsewhere.
    const std::size_t from = lead + n * length + 120;
    const double measured = test::phaseSlopeFrequency(out.data() + from, length - 120, rate, pitches[n]);
    EXPECT_LT(std::abs(test::centsBetween(measured, pitches[n])), 30.0);
  }
  int peak = 0;
  for (const std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_LT(peak, 32767);
  std::vector<std::int16_t> tail(4800);
  int rounds = 0;
  for (; rounds < 200 && !synth.quiet(); ++rounds) synth.render(tail.data(), tail.size());
  EXPECT_TRUE(synth.quiet()) << "still sounding after 20 s";
  synth.render(tail.data(), tail.size());
  for (const std::int16_t v : tail) ASSERT_EQ(v, 0);
}

TEST_F(GmTest, TheNoteIsReleasedWithinOneFluidSynthBlockOfItsTicks) {
  // An organ (no decay before the release) at 440 Hz, for lengths of 1 to
  // 262 ticks: loud to the block after its end, fading from there, and
  // silent well after.
  OPEN_OR_SKIP(gm, 20);
  for (const std::size_t ticks : {1u, 5u, 37u, 262u}) {
    SCOPED_TRACE(std::to_string(ticks) + " ticks");
    const std::size_t length = ticks * 80;
    const auto out = note(Timbre::gm, gm.instrument.get(), 440.0, length);
    const std::size_t end = lead + GmInstrument::latencySamples + length;
    const std::size_t window = 240;
    if (ticks >= 37) {
      const double held = rmsDb(out.data() + end - window, window);
      const double later = rmsDb(out.data() + end + GmInstrument::blockFrames + 4800, window);
      EXPECT_GT(held - later, 6.0) << "not released 100 ms after its end";
    }
    EXPECT_LT(rmsDb(out.data() + out.size() - window, window), 20.0);
  }
}

TEST_F(GmTest, SquareUnchangedBesideAnInstrument) {
  // The square's samples are the square synthesiser's own with an
  // instrument set but not chosen.
  OPEN_OR_SKIP(gm, 1);
  const auto plain = note(Timbre::square, nullptr, 740.0, quizNote);
  const auto beside = note(Timbre::square, gm.instrument.get(), 740.0, quizNote);
  EXPECT_EQ(plain, beside);
}

TEST(GmRefusal, WithoutTheLibraryOrASoundFontItSaysWhatIsMissing) {
  const auto missingLibrary = openGmInstrument(1, std::nullopt, rate, "libfluidsynth-missing.so.3");
  EXPECT_EQ(missingLibrary.instrument, nullptr);
  EXPECT_NE(missingLibrary.error.find("libfluidsynth3"), std::string::npos) << missingLibrary.error;

  if (fluidLibrary().library == nullptr) GTEST_SKIP() << fluidLibrary().error;
  const auto badFont = openGmInstrument(1, std::string("/nonexistent/none.sf2"), rate);
  EXPECT_EQ(badFont.instrument, nullptr);
  EXPECT_NE(badFont.error.find("VORNA_SOUNDFONT=\"/nonexistent/none.sf2\""), std::string::npos) << badFont.error;

  EXPECT_FALSE(findSoundFont(std::nullopt, {"/nonexistent/a.sf2", "/"}).path);
  EXPECT_NE(findSoundFont(std::nullopt, {}).error.find("timgm6mb-soundfont"), std::string::npos);

  // A file that is no SoundFont.
  const auto notAFont = makeGmInstrument(*fluidLibrary().library, "/proc/self/cmdline", 1, rate);
  EXPECT_EQ(notAFont.instrument, nullptr);
  EXPECT_NE(notAFont.error.find("cannot be loaded"), std::string::npos) << notAFont.error;
  EXPECT_EQ(makeGmInstrument(*fluidLibrary().library, timGm, 0, rate).instrument, nullptr);
  EXPECT_EQ(makeGmInstrument(*fluidLibrary().library, timGm, 129, rate).instrument, nullptr);
}

}  // namespace
}  // namespace vorna
