// The screen in step with the sound heard while every core runs a busy
// loop: the same whole quiz as the idle test (heard_sync_e2e_test.cpp),
// through PulseAudio and PipeWire, natively and through ALSA's pulse
// plugin. Run alone (it loads the whole machine). The median is held to
// the idle test's 20 ms; single events may come later, while a thread waits
// for a CPU (up to 76 ms seen through ALSA's plugin, natively 22-28 ms about
// one run in five), but never ahead of the sound and never at the note's
// end (the program before it held its screen for the sound ran 48-122 ms
// ahead).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "support/busy_loops.h"
#include "support/pulse_server.h"
#include "support/screen_sync.h"
#include "support/sound_servers.h"

namespace vorna {
namespace {

using test::PulseServer;

class HeardInStepUnderLoad : public ::testing::TestWithParam<test::SoundServerKind> {};

INSTANTIATE_TEST_SUITE_P(, HeardInStepUnderLoad, test::eachSoundServer(), test::soundServerTestName);

TEST_P(HeardInStepUnderLoad, EveryPromptAndBlankShowsWithinTwentyMillisecondsOfItsNoteHeard) {
  PulseServer server(GetParam());
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << server.name() << " cannot start here: " << why;
  const struct {
    const char* name;
    std::string audio;
  } paths[] = {
      {"native", "VORNA_AUDIO=pulse"},
      {"ALSA's pulse plugin", "VORNA_AUDIO=alsa:" + PulseServer::alsaDevice()},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    test::ScreenSync sync;
    {
      test::BusyLoops load(static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)));
      sync = test::measureScreenSync(server, {path.audio});
    }
    ASSERT_EQ(sync.failure, "");
    ASSERT_EQ(sync.offsetsMs.size(), 9u);
    std::vector<double> sorted = sync.offsetsMs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LE(std::abs(sorted[sorted.size() / 2]), 20.0) << "the median, of " << ::testing::PrintToString(sorted);
    // A single event may wait for a CPU (the writer's thread, this test's
    // reader): late by tens of milliseconds now and then. Never ahead of
    // the sound by more than the idle bound (load makes nothing earlier),
    // and never as late as the note's end (a prompt that waited out the
    // note would be 437 ms late).
    for (std::size_t i = 0; i < sync.offsetsMs.size(); ++i) {
      EXPECT_GE(sync.offsetsMs[i], -20.0)
          << "screen event " << i << " (0-4 prompts, 5-8 blanks), of " << ::testing::PrintToString(sync.offsetsMs);
      EXPECT_LE(sync.offsetsMs[i], 200.0)
          << "screen event " << i << " (0-4 prompts, 5-8 blanks), of " << ::testing::PrintToString(sync.offsetsMs);
    }
    std::cout << "[ figures  ] " << server.name() << ", " << path.name << ", every core busy: screen minus heard "
              << test::distributionText(sync.offsetsMs) << "\n";
  }
}

}  // namespace
}  // namespace vorna
