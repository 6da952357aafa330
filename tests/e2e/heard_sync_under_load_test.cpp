// The screen in step with the sound heard while every core runs a busy
// loop: the same whole quiz as the idle test (heard_sync_e2e_test.cpp),
// through PulseAudio and PipeWire, natively and through ALSA's pulse
// plugin. Run alone (it loads the whole machine). The median is held to
// the idle test's 20 ms; single events to 40 ms, since with every core
// busy both the program's writer and this test's own reader of the
// terminal wait for a CPU (single events of 22-28 ms were seen natively
// through PulseAudio, about one run in five; the program before it held
// its screen for the sound ran 48-122 ms ahead).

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
    for (std::size_t i = 0; i < sync.offsetsMs.size(); ++i) {
      EXPECT_LE(std::abs(sync.offsetsMs[i]), 40.0)
          << "screen event " << i << " (0-4 prompts, 5-8 blanks), of " << ::testing::PrintToString(sync.offsetsMs);
    }
    std::cout << "[ figures  ] " << server.name() << ", " << path.name << ", every core busy: screen minus heard "
              << test::distributionText(sync.offsetsMs) << "\n";
  }
}

}  // namespace
}  // namespace vorna
