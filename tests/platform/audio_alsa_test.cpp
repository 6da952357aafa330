// The ALSA output's stream heard through ALSA's pulse plugin in the suite's
// private PulseAudio: a stream from silence plays its first period without
// waiting for a buffer to fill, whether it was just opened, ran dry, or was
// restarted after a long pause, and each such note is heard as soon after
// its write as the others; and the buffer rides over a writer that stalls,
// as on a busy machine, where one of 20 ms breaks.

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
#include "support/pulse_server.h"
#include "support/tone_path.h"
#include "tone/sample_clock.h"
#include "tone/square_synth.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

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
  ASSERT_TRUE(server_.startRecordingAndWait());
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

// The ALSA output, its writer stalled as on a busy machine: once armed,
// every 200 ms of sound the write waits for stall before it hands its
// frames over, three times.
class StallingOutput : public AudioOutput {
 public:
  explicit StallingOutput(std::chrono::milliseconds stall) : stall_(stall) {}
  std::string open(const AudioFormat& format) override {
    rate_ = format.sampleRate;
    return alsa_.open(format);
  }
  void write(const std::int16_t* frames, std::size_t count) override {
    if (armed_.load()) {
      sinceStall_ += count;
      if (stalls_ < 3 && sinceStall_ >= rate_ / 5) {
        std::this_thread::sleep_for(stall_);
        sinceStall_ = 0;
        ++stalls_;
      }
    }
    alsa_.write(frames, count);
  }
  std::string failure() const override { return alsa_.failure(); }
  void pause() override { alsa_.pause(); }
  void pausedFor(std::uint64_t frames) override { alsa_.pausedFor(frames); }
  void close() override { alsa_.close(); }

  void arm() { armed_ = true; }
  int stalls() const { return stalls_; }  // after close

 private:
  AlsaAudioOutput alsa_{test::PulseServer::alsaDevice()};
  std::chrono::milliseconds stall_;
  std::atomic<bool> armed_{false};
  unsigned rate_ = 48000;
  std::size_t sinceStall_ = 0;
  int stalls_ = 0;
};

// A second-long note through an output with the given format, its writer
// stalled three times during the note: the sounds the recording holds.
std::vector<test::SoundStretch> noteWithStalls(test::PulseServer& server, const AudioFormat& format,
                                               std::chrono::milliseconds stall) {
  if (!server.startRecordingAndWait()) return {};
  StallingOutput output(stall);
  test::TonePath path(output, format);
  auto& [driver, queue, player, thread] = path;
  const AudioStatus status = thread.start();
  EXPECT_TRUE(status.available) << status.error;
  if (!status.available) return {};
  std::this_thread::sleep_for(200ms);  // asleep
  player.playTones("mfL2O3A");         // a half note: about a second
  output.arm();
  std::this_thread::sleep_for(1300ms);  // the note has played out
  queue.silence();
  thread.stop();
  EXPECT_EQ(output.stalls(), 3);
  EXPECT_EQ(thread.failure(), "");
  return test::soundStretches(server.stopRecording());
}

TEST_F(AlsaThroughPulse, TheBufferRidesOverAStalledWriterWhereTwentyMillisecondsBreak) {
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
