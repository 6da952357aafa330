// The ALSA output's stream heard through ALSA's pulse plugin in the suite's
// private PulseAudio: a stream from silence plays its first period without
// waiting for a buffer to fill, whether it was just opened, ran dry, or was
// restarted after a long pause, and each such note is heard as soon after
// its write as the others; the writer runs ahead of what is heard by the
// buffer and no more; and the buffer rides over a writer that stalls, as
// on a busy machine, where one of 20 ms breaks.

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_alsa.h"
#include "platform/audio_thread.h"
#include "support/audio_analysis.h"
#include "support/device_checks.h"
#include "support/pulse_server.h"
#include "support/sound_servers.h"
#include "support/tone_path.h"
#include "tone/sample_clock.h"
#include "tone/square_synth.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class AlsaThroughPulse : public test::SoundServerTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.start(why)) GTEST_SKIP() << server_.name() << " cannot start here: " << why;
    ::setenv("PULSE_SERVER", server_.address().c_str(), 1);
    snd_config_update_free_global();
  }
  void TearDown() override { ::unsetenv("PULSE_SERVER"); }
  test::PulseServer server_{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(, AlsaThroughPulse, test::eachSoundServer(), test::soundServerTestName);

// Three lone periods, each written after the stream has gone quiet in a
// different way, and nothing written after them until the recording ends.
// A period may be handed over in two halves, the second well after the
// first: it is heard whole from the second on.
void playLonePeriods(test::PulseServer& server, std::chrono::milliseconds betweenHalves) {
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
  ASSERT_TRUE(server.startRecordingAndWait());
  ASSERT_EQ(output.open(format), "");
  std::vector<test::LonePeriod> written;
  for (const Case& c : cases) {
    if (c.pausedLong) {
      output.pause();
      output.pausedFor(3 * format.bufferFrames);
    }
    const auto period = test::onePeriodOf(c.hz, format.periodFrames);
    std::size_t first = 0;
    if (betweenHalves.count() > 0) {
      first = period.size() / 2;
      output.write(period.data(), first);
      std::this_thread::sleep_for(betweenHalves);
    }
    written.push_back({c.how, c.hz, Clock::now()});
    output.write(period.data() + first, period.size() - first);
    std::this_thread::sleep_for(400ms);  // several buffers: it plays and the stream runs dry
  }
  const auto recorded = server.stopRecording();
  output.close();
  EXPECT_EQ(output.failure(), "");
  test::expectLonePeriodsHeard(recorded, written, format);
}

TEST_P(AlsaThroughPulse, ALonePeriodFromSilenceSoundsAtOnce) {
  if (GetParam() == test::SoundServerKind::pipeWire) GTEST_SKIP() << test::pipeWireRanDryPeriod;
  playLonePeriods(server_, 0ms);
}

// The server holds a stream back until it holds a period. One that played
// whatever came at once, from the moment the stream was prepared, would
// also lose the start of a note written a little after the prepare, as on
// a busy machine.
TEST_P(AlsaThroughPulse, AStreamFromSilencePlaysNothingUntilItHoldsAPeriod) {
  if (GetParam() == test::SoundServerKind::pipeWire) GTEST_SKIP() << test::pipeWireHalfPeriod;
  playLonePeriods(server_, 100ms);
}

TEST_P(AlsaThroughPulse, TheWriterRunsAheadOfWhatIsHeardByTheBufferAndNoMore) {
  AlsaAudioOutput output(test::PulseServer::alsaDevice());
  test::expectTheWriterRunsAheadByTheBuffer(server_, output, AudioFormat{});
}

std::vector<test::SoundStretch> noteWithStalls(test::PulseServer& server, const AudioFormat& format,
                                               std::chrono::milliseconds stall) {
  return test::noteWithStalls(server, std::make_unique<AlsaAudioOutput>(test::PulseServer::alsaDevice()), format,
                              stall);
}

TEST_P(AlsaThroughPulse, TheBufferRidesOverAStalledWriterWhereTwentyMillisecondsBreak) {
  const AudioFormat chosen;
  AudioFormat small;
  small.bufferFrames = small.sampleRate / 50;  // 20 ms
  small.periodFrames = small.bufferFrames / 4;
  // Half of what the program's buffer holds when the writer wakes (all but
  // a period): longer than the small buffer, well within the program's.
  const auto stall =
      std::chrono::milliseconds((chosen.bufferFrames - chosen.periodFrames) * 1000 / chosen.sampleRate / 2);
  ASSERT_GT(stall.count() * small.sampleRate, 1000 * small.bufferFrames);

  const auto withChosen = noteWithStalls(server_, chosen, stall);
  EXPECT_EQ(withChosen.size(), 1u) << "the note broke with " << chosen.bufferFrames * 1000 / chosen.sampleRate
                                   << " ms of buffer";
  const auto withSmall = noteWithStalls(server_, small, stall);
  EXPECT_GT(withSmall.size(), 1u) << "a stall of " << stall.count() << " ms did not break a 20 ms buffer";
}

}  // namespace
}  // namespace vorna
