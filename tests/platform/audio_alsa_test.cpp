// The ALSA output's stream heard through ALSA's pulse plugin in the suite's
// private PulseAudio: a stream from silence plays its first period without
// waiting for a buffer to fill, whether it was just opened, ran dry, or was
// restarted after a long pause, and each such note is heard as soon after
// its write as the others.

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_alsa.h"
#include "support/audio_analysis.h"
#include "support/pulse_server.h"
#include "tone/square_synth.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One period of a square at hz, from silence and back to it.
std::vector<std::int16_t> onePeriodOf(double hz, std::size_t frames) {
  SquareSynth synth(48000.0);
  synth.setFrequency(hz);
  std::vector<std::int16_t> period(frames);
  synth.render(period.data(), period.size());
  return period;
}

class AlsaThroughPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.start(why)) GTEST_SKIP() << "PulseAudio cannot start here: " << why;
    ::setenv("PULSE_SERVER", server_.address().c_str(), 1);
    snd_config_update_free_global();
  }
  void TearDown() override { ::unsetenv("PULSE_SERVER"); }
  test::PulseServer server_;
};

// Three lone periods, each written after the stream has gone quiet in a
// different way, and nothing written after them until the recording ends.
TEST_F(AlsaThroughPulse, ALonePeriodFromSilenceSoundsAtOnce) {
  const AudioFormat format;
  struct Case {
    const char* how;
    double hz;
    bool pausedLong;  // the writer paused for longer than two buffers
  };
  const Case cases[] = {
      {"just opened", 880.0, false},
      {"ran dry", 262.0, false},
      {"restarted after a long pause", 1760.0, true},
  };
  AlsaAudioOutput output(test::PulseServer::alsaDevice());
  ASSERT_TRUE(server_.startRecording());
  ASSERT_EQ(output.open(format), "");
  std::vector<Clock::time_point> written;
  for (const Case& c : cases) {
    if (c.pausedLong) {
      output.pause();
      output.pausedFor(3 * format.bufferFrames);
    }
    const auto period = onePeriodOf(c.hz, format.periodFrames);
    written.push_back(Clock::now());
    output.write(period.data(), period.size());
    std::this_thread::sleep_for(400ms);  // several buffers: it plays and the stream runs dry
  }
  const auto recorded = server_.stopRecording();
  output.close();
  EXPECT_EQ(output.failure(), "");

  const auto sounds = test::soundStretches(recorded);
  ASSERT_EQ(sounds.size(), std::size(cases)) << "recorded " << recorded.size() << " samples";
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(cases[i].how);
    // The period alone, and the whole of it (less the wave's first cycle or
    // two below the level that counts as sound).
    EXPECT_GT(sounds[i].length, format.periodFrames * 8 / 10);
    EXPECT_LT(sounds[i].length, format.periodFrames + 100);
    const double hz = test::fittedFrequency(recorded.data() + sounds[i].start + 50, sounds[i].length - 100, 48000.0);
    EXPECT_LT(std::abs(test::centsBetween(hz, cases[i].hz)), 5.0) << hz << " Hz";
    if (i == 0) continue;
    // Heard as long after the note before as it was written after it:
    // what the stream held before the note was not a buffer of silence.
    const double heardApart = static_cast<double>(sounds[i].start - sounds[i - 1].start) / 48000.0;
    const double writtenApart = std::chrono::duration<double>(written[i] - written[i - 1]).count();
    EXPECT_LT(std::abs(heardApart - writtenApart), 0.5 * format.bufferFrames / format.sampleRate);
  }
}

}  // namespace
}  // namespace vorna
