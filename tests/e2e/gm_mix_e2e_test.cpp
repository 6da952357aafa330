// Mix through the real program with FluidSynth and the suite's SoundFont
// (TimGM6mb): over a file of measured programs in a private cache folder,
// a training session draws them beside the synthesised timbres, and the
// history names each trial's program; the file is left as it was. Plain
// vorna (the square) makes nothing in the cache folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/gm_fit_cache.h"
#include "platform/audio/gm_mix_programs.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/session_e2e_steps.h"
#include "support/temporary_folder.h"

namespace vorna::test {
namespace {

constexpr const char* timGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int trials = 8;

TEST(GmMixEndToEnd, ATrainingSessionDrawsTheMeasuredProgramsAndTheHistoryNamesThem) {
  const FluidLibraryResult& library = fluidLibrary();
  if (library.library == nullptr) GTEST_SKIP() << library.error;
  if (!std::filesystem::exists(timGm)) GTEST_SKIP() << "TimGM6mb.sf2 (timgm6mb-soundfont) is not installed";
  TemporaryFolder cacheHome("gm-mix-e2e");
  const std::string cache = *gmFitCachePath(cacheHome.path(), std::nullopt);
  // Twelve programs that pass and one that does not, as measured.
  std::vector<GmMeasuredProgram> fixture;
  std::set<std::string> passed;
  for (const int program : {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 123}) {
    fixture.push_back(measureGmProgram(*library.library, timGm, program, 48000));
    if (fixture.back().passed) passed.insert("gm:" + std::to_string(program));
  }
  ASSERT_EQ(passed.size(), 12u);
  ASSERT_TRUE(writeGmFitCache(cache, *gmFitCacheKey(timGm, library.library->version_str()), fixture));
  const std::string before = readFile(cache);

  const TemporaryFile history("gm_mix_e2e", "history.tsv");
  PtyTerminal::Options o;
  o.arguments = {"--train"};
  o.environment = {"VORNA_UNIT_US=0", "VORNA_TRAIN_TRIALS=" + std::to_string(trials), "VORNA_HISTORY=" + history.path(),
                   std::string("VORNA_SOUNDFONT=") + timGm, "XDG_CACHE_HOME=" + cacheHome.path()};
  PtyTerminal t(o);
  for (int trial = 1; trial <= trials; ++trial) {
    ASSERT_TRUE(t.waitFor([&] {
      return t.rowText(1).find("試行 " + std::to_string(trial) + "/") != std::string::npos &&
             t.rowText(13).find("音階は ?") != std::string::npos;
    })) << screenText(t);
    t.type("c\r");
    ASSERT_TRUE(t.waitForText(20, "何かキーを押すと次へ")) << screenText(t);
    t.type("x");
  }
  ASSERT_TRUE(t.waitForText(1, "トレーニング結果")) << screenText(t);
  ASSERT_NO_FATAL_FAILURE(endWithAKey(t));

  const std::set<std::string> synthesised = {"square", "sine", "triangle", "sawtooth", "pluck", "piano"};
  const std::vector<std::string> lines = linesOfFile(history.path());
  ASSERT_EQ(lines.size(), 1u + trials) << readFile(history.path());
  std::set<std::string> drawn;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::vector<std::string> f = tabFields(lines[k]);
    ASSERT_EQ(f.size(), 15u) << lines[k];
    EXPECT_TRUE(synthesised.count(f[13]) == 1 || passed.count(f[13]) == 1) << "trial " << k << ": " << f[13];
    drawn.insert(f[13]);
  }
  // Twelve of the seventeen draws are the programs': eight trials leave no
  // real chance of none.
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const std::string& d) { return passed.count(d) == 1; }))
      << readFile(history.path());
  EXPECT_EQ(readFile(cache), before);
}

TEST(GmMixEndToEnd, PlainVornaLoadsNothingOfItAndMakesNothingInTheCacheFolder) {
  TemporaryFolder cacheHome("gm-mix-e2e");
  PtyTerminal::Options o;
  o.environment = {"VORNA_UNIT_US=0", "XDG_CACHE_HOME=" + cacheHome.path(), std::string("VORNA_SOUNDFONT=") + timGm};
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitFor([&] { return !screenText(t).empty(); })) << screenText(t);
  // Well into the quiz, past where a thread would have loaded FluidSynth.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string maps = readFile("/proc/" + std::to_string(t.pid()) + "/maps");
  ASSERT_NE(maps.find("vorna"), std::string::npos);
  EXPECT_EQ(maps.find("fluidsynth"), std::string::npos);
  t.type("\x03");
  ASSERT_TRUE(pressKeysUntilExit(t).has_value()) << screenText(t);
  EXPECT_TRUE(std::filesystem::is_empty(cacheHome.path()));
}

}  // namespace
}  // namespace vorna::test
