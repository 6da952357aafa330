// The screen in step with the sound that is heard: every prompt and blank
// of a whole quiz within 20 ms of the moment the point of the sound it
// follows is heard, through the private sound server natively and through
// ALSA's pulse plugin (support/screen_sync.h measures it). What follows a
// key and no note, the verdict, is not held.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "support/pulse_server.h"
#include "support/screen_sync.h"
#include "support/sound_servers.h"

namespace vorna {
namespace {

using test::PulseServer;

class HeardInStep : public ::testing::TestWithParam<test::SoundServerKind> {};

INSTANTIATE_TEST_SUITE_P(, HeardInStep, test::eachSoundServer(), test::soundServerTestName);

TEST_P(HeardInStep, EveryPromptAndBlankShowsWithinTwentyMillisecondsOfItsNoteHeard) {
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
    const test::ScreenSync sync = test::measureScreenSync(server, {path.audio});
    ASSERT_EQ(sync.failure, "");
    ASSERT_EQ(sync.offsetsMs.size(), 9u);
    for (std::size_t i = 0; i < sync.offsetsMs.size(); ++i) {
      EXPECT_LE(std::abs(sync.offsetsMs[i]), 20.0)
          << "screen event " << i << " (0-4 prompts, 5-8 blanks), of " << ::testing::PrintToString(sync.offsetsMs);
    }
    for (double ms : sync.verdictMs) EXPECT_LT(ms, 20.0) << "a verdict held back";
    std::cout << "[ figures  ] " << server.name() << ", " << path.name << ": screen minus heard "
              << test::distributionText(sync.offsetsMs) << "; sink latency " << sync.sinkLatencyMs
              << " ms; verdict after Enter " << test::distributionText(sync.verdictMs) << "\n";
  }
}

}  // namespace
}  // namespace vorna
