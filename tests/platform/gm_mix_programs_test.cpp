#include "platform/audio/gm_mix_programs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/temporary_folder.h"
#include "support/timbre_note.h"
#include "tone/pitch_table.h"
#include "tone/timbre_synth.h"

namespace vorna {
namespace {

constexpr unsigned rate = 48000;
constexpr const char* timGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// TimGM6mb through FluidSynth, or why not (the test is then skipped).
std::string missing() {
  const FluidLibraryResult& library = fluidLibrary();
  if (library.library == nullptr) return library.error;
  if (!std::filesystem::exists(timGm)) return "TimGM6mb.sf2 (timgm6mb-soundfont) is not installed";
  return "";
}

#define SKIP_WITHOUT_TIMGM()                             \
  if (const std::string why = missing(); !why.empty()) { \
    GTEST_SKIP() << why;                                 \
  }                                                      \
  static_assert(true)

GmMixPrograms::Options optionsFor(const std::string& cachePath, int lastProgram) {
  GmMixPrograms::Options options;
  options.soundFontSetting = timGm;
  options.cachePath = cachePath;
  options.sampleRate = rate;
  options.lastProgram = lastProgram;
  return options;
}

// A program passes when every note of the range is in tune after the
// retuning and loudness-matched; one of detuned layers, or silent at some
// note, does not, and keeps no fits.
TEST(GmMixMeasure, InTuneAndMatchedProgramsPassOthersDoNot) {
  SKIP_WITHOUT_TIMGM();
  struct Case {
    int program;
    bool passed;
  };
  // 1 acoustic grand; 123 seashore (silent at some notes); 17 drawbar
  // organ. (40, the violin, fails with FluidSynth 2.3 and passes with 2.4:
  // not a case that holds everywhere.)
  for (const Case c : {Case{1, true}, Case{123, false}, Case{17, true}}) {
    SCOPED_TRACE(c.program);
    const GmMeasuredProgram measured = measureGmProgram(*fluidLibrary().library, timGm, c.program, rate);
    EXPECT_EQ(measured.program, c.program);
    EXPECT_EQ(measured.passed, c.passed);
    if (c.passed) {
      EXPECT_EQ(measured.fits.size(),
                static_cast<std::size_t>((highestOctave - lowestOctave + 1) * semitonesPerOctave));
    } else {
      EXPECT_TRUE(measured.fits.empty());
    }
  }
}

// Without the file: measured on the thread, written, and the instrument of
// the programs that passed handed on; the next time from the file, nothing
// measured, the same programs.
TEST(GmMixPrograms, MeasuredOnceThenFromTheFile) {
  SKIP_WITHOUT_TIMGM();
  test::TemporaryFolder folder("gm-mix");
  const std::string cache = folder.path() + "/cache/vorna/gm-programs";
  std::atomic<GmInstrument*> handed{nullptr};
  std::vector<int> first;
  {
    GmMixPrograms programs(optionsFor(cache, 3), [&](GmInstrument* gm) { handed = gm; });
    programs.finish();
    EXPECT_TRUE(programs.measured());
    ASSERT_NE(programs.instrument(), nullptr);
    EXPECT_EQ(handed.load(), programs.instrument());
    for (std::size_t i = 0; i < programs.instrument()->programCount(); ++i) {
      first.push_back(programs.instrument()->programNumber(i));
    }
  }
  EXPECT_EQ(first, (std::vector<int>{1, 2, 3}));
  const GmFitCacheRead read = readGmFitCache(cache, *gmFitCacheKey(timGm, fluidLibrary().library->version_str()));
  ASSERT_EQ(read.status, GmFitCacheRead::Status::found);
  EXPECT_EQ(read.programs.size(), 3u);
  handed = nullptr;
  GmMixPrograms again(optionsFor(cache, 3), [&](GmInstrument* gm) { handed = gm; });
  again.finish();
  EXPECT_FALSE(again.measured());
  ASSERT_NE(again.instrument(), nullptr);
  EXPECT_EQ(handed.load(), again.instrument());
  EXPECT_EQ(again.instrument()->programCount(), first.size());
}

// Without FluidSynth, a SoundFont or a place for the file: nothing made,
// nothing measured, nothing written, nothing handed on. Stopped while it
// measures: promptly, nothing written or handed on.
TEST(GmMixPrograms, NothingWithoutWhatItNeedsAndNothingWhenStopped) {
  SKIP_WITHOUT_TIMGM();
  test::TemporaryFolder folder("gm-mix");
  const std::string cache = folder.path() + "/gm-programs";
  std::atomic<int> handed{0};
  auto ready = [&](GmInstrument*) { ++handed; };
  {
    GmMixPrograms::Options noLibrary = optionsFor(cache, 1);
    noLibrary.libraryName = "libfluidsynth-none.so.0";
    GmMixPrograms::Options noFont = optionsFor(cache, 1);
    noFont.soundFontSetting.reset();
    noFont.soundFontCandidates = {folder.path() + "/none.sf2"};
    GmMixPrograms::Options noPlace = optionsFor(cache, 1);
    noPlace.cachePath.reset();
    for (const auto& options : {noLibrary, noFont, noPlace}) {
      GmMixPrograms programs(options, ready);
      programs.finish();
      EXPECT_EQ(programs.instrument(), nullptr);
      EXPECT_FALSE(programs.measured());
    }
  }
  const auto start = std::chrono::steady_clock::now();
  {
    GmMixPrograms programs(optionsFor(cache, highestGmProgram), ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Stopped between two programs' measurements (0.3 s each, several
  // times that instrumented), not after all 128 (40-70 s).
#ifdef VORNA_SANITIZED
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
#else
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
#endif
  EXPECT_EQ(handed.load(), 0);
  EXPECT_FALSE(std::filesystem::exists(cache));
}

// Mix over a file of measured programs: the same draws for the same seed,
// the programs among them, and a program's note at the table's pitch and
// the square's loudness.
TEST(GmMixPrograms, MixDrawsTheFilesProgramsInTuneAndMatched) {
  SKIP_WITHOUT_TIMGM();
  test::TemporaryFolder folder("gm-mix");
  const std::string cache = folder.path() + "/gm-programs";
  const FluidLibrary& library = *fluidLibrary().library;
  // The fixture: two programs measured, one that failed between them.
  std::vector<GmMeasuredProgram> fixture;
  for (const int program : {1, 26}) fixture.push_back(measureGmProgram(library, timGm, program, rate));
  fixture.insert(fixture.begin() + 1, GmMeasuredProgram{20, false, {}});
  ASSERT_TRUE(fixture.front().passed && fixture.back().passed);
  ASSERT_TRUE(writeGmFitCache(cache, *gmFitCacheKey(timGm, library.version_str()), fixture));
  GmMixPrograms programs(optionsFor(cache, highestGmProgram), {});
  programs.finish();
  ASSERT_FALSE(programs.measured());
  ASSERT_NE(programs.instrument(), nullptr);
  ASSERT_EQ(programs.instrument()->programCount(), 2u);

  constexpr std::size_t lead = 1000;
  constexpr std::size_t length = 262 * 80;
  auto draws = [&](std::uint64_t seed) {
    TimbreSynth synth(rate, Timbre::mix, seed);
    synth.setInstrument(programs.instrument());
    std::vector<std::string> seen;
    for (int n = 0; n < 24; ++n) {
      const double hz = noteHertz(n % semitonesPerOctave, 1 + n % 5);
      const std::vector<std::int16_t> out = test::renderNote(synth, hz, lead, length, 24000);
      seen.push_back(timbreName(synth.noteTimbre(), synth.noteProgram()));
      if (synth.noteTimbre() != Timbre::gm) continue;
      SCOPED_TRACE(seen.back() + " at " + std::to_string(hz));
      const double measured = test::phaseSlopeFrequency(out.data() + lead + 2400, length - 2400, rate, hz);
      EXPECT_LE(std::abs(test::centsBetween(measured, hz)), 3.0);
      TimbreSynth square(rate, Timbre::square);
      const std::vector<std::int16_t> reference = test::renderNote(square, hz, lead, length, 0);
      EXPECT_NEAR(test::rmsDb(out.data() + lead, length), test::rmsDb(reference.data() + lead, length), 1.0);
    }
    return seen;
  };
  const std::vector<std::string> seen = draws(3);
  EXPECT_EQ(seen, draws(3));
  EXPECT_NE(std::find(seen.begin(), seen.end(), "gm:1"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "gm:26"), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "gm:20"), seen.end());
}

}  // namespace
}  // namespace vorna
