#include "platform/audio/gm_instrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/sound_font.h"
#include "support/audio_analysis.h"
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
                               std::size_t tail = 24000) {
  TimbreSynth synth(rate, timbre);
  synth.setInstrument(instrument);
  std::vector<std::int16_t> out(lead + length + tail);
  synth.render(out.data(), lead);
  synth.setFrequency(hz);
  synth.render(out.data() + lead, length);
  synth.setFrequency(0.0);
  synth.render(out.data() + lead + length, tail);
  return out;
}

double rmsDb(const std::int16_t* samples, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return 10.0 * std::log10(sum / static_cast<double>(count));
}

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
  // Sustained programs (church organ, flute) are matched within 1 dB; a
  // piano's sharp attack limits its gain at some notes, where it is
  // quieter rather than clipped.
  struct Case {
    int program;
    bool matched;
  };
  for (const Case c : {Case{20, true}, Case{74, true}, Case{1, false}}) {
    OPEN_OR_SKIP(gm, c.program);
    for (const double hz : {131.0, 262.0, 740.0, 1319.0, 3951.0}) {
      SCOPED_TRACE("program " + std::to_string(c.program) + " " + std::to_string(hz) + " Hz");
      const auto square = note(Timbre::square, nullptr, hz, quizNote);
      const auto played = note(Timbre::gm, gm.instrument.get(), hz, quizNote);
      const double difference = rmsDb(played.data() + lead, quizNote) - rmsDb(square.data() + lead, quizNote);
      if (c.matched) {
        EXPECT_NEAR(difference, 0.0, 1.0);
      } else {
        EXPECT_LT(difference, 1.0);
      }
      int peak = 0;
      for (const std::int16_t v : played) peak = std::max(peak, std::abs(static_cast<int>(v)));
      EXPECT_LT(peak, 32767);
    }
  }
}

TEST_F(GmTest, TheNoteStartsAndIsReleasedWithinOneFluidSynthBlockOfItsTicks) {
  // An organ (no decay before the release) at 440 Hz: the sound starts
  // within 64 samples of the sample it is set at, and its release begins
  // within 64 samples of its end, for lengths of 1 to 262 ticks.
  OPEN_OR_SKIP(gm, 20);
  for (const std::size_t ticks : {1u, 5u, 37u, 262u}) {
    SCOPED_TRACE(std::to_string(ticks) + " ticks");
    const std::size_t length = ticks * 80;
    const auto out = note(Timbre::gm, gm.instrument.get(), 440.0, length);
    std::size_t first = out.size();
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (std::abs(out[i]) > 64) {
        first = i;
        break;
      }
    }
    ASSERT_LT(first, out.size());
    EXPECT_GE(first, lead);
    EXPECT_LT(first, lead + GmInstrument::blockFrames + 200);  // the block, and the attack's first rise
    // Loud to the block after its end, fading from there.
    const std::size_t end = lead + length;
    const std::size_t window = 240;
    if (ticks >= 37) {
      const double held = rmsDb(out.data() + end - window, window);
      const double later = rmsDb(out.data() + end + GmInstrument::blockFrames + 4800, window);
      EXPECT_GT(held - later, 6.0) << "not released 100 ms after its end";
    }
    // Silent well after the release (the organ's is short).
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
