#pragma once
// Checks of a device output through the private PulseAudio server, shared
// by the ALSA and the PulseAudio output's tests: lone periods written
// after silence, heard whole and on time; and a note whose writer stalls
// as on a busy machine.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_output.h"
#include "platform/audio_thread.h"
#include "support/audio_analysis.h"
#include "support/pulse_server.h"
#include "support/tone_path.h"
#include "tone/square_synth.h"

namespace vorna::test {

// One period of a square at hz, from silence and back to it.
inline std::vector<std::int16_t> onePeriodOf(double hz, std::size_t frames) {
  SquareSynth synth(48000.0);
  synth.setFrequency(hz);
  std::vector<std::int16_t> period(frames);
  synth.render(period.data(), period.size());
  return period;
}

// A lone period as written: how the stream had gone quiet before it, its
// pitch, and when it was handed over.
struct LonePeriod {
  const char* how;
  double hz;
  std::chrono::steady_clock::time_point written;
};

// Each period is heard alone and whole (less the wave's first cycle or two
// below the level that counts as sound), at its pitch, and as long after
// the one before as it was written after it: what the stream held before
// it was not a buffer of silence.
inline void expectLonePeriodsHeard(const std::vector<std::int16_t>& recorded, std::span<const LonePeriod> periods,
                                   const AudioFormat& format) {
  const auto sounds = soundStretches(recorded);
  ASSERT_EQ(sounds.size(), periods.size()) << "recorded " << recorded.size() << " samples";
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(periods[i].how);
    EXPECT_GT(sounds[i].length, format.periodFrames * 8 / 10);
    EXPECT_LT(sounds[i].length, format.periodFrames + 100);
    const double hz = fittedFrequency(recorded.data() + sounds[i].start + 50, sounds[i].length - 100, 48000.0);
    EXPECT_LT(std::abs(centsBetween(hz, periods[i].hz)), 5.0) << hz << " Hz";
    if (i == 0) continue;
    const double heardApart = static_cast<double>(sounds[i].start - sounds[i - 1].start) / 48000.0;
    const double writtenApart = std::chrono::duration<double>(periods[i].written - periods[i - 1].written).count();
    EXPECT_LT(std::abs(heardApart - writtenApart), 0.5 * format.bufferFrames / format.sampleRate)
        << "heard " << heardApart << " s after the one before, written " << writtenApart << " s after";
  }
}

// An output whose writer stalls as on a busy machine: once armed, every
// 200 ms of sound the write waits for stall before it hands its frames
// over, three times.
class StallingOutput : public AudioOutput {
 public:
  StallingOutput(std::unique_ptr<AudioOutput> output, std::chrono::milliseconds stall)
      : output_(std::move(output)), stall_(stall) {}
  std::string open(const AudioFormat& format) override {
    rate_ = format.sampleRate;
    return output_->open(format);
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
    output_->write(frames, count);
  }
  std::uint64_t framesAhead() override { return output_->framesAhead(); }
  std::string failure() const override { return output_->failure(); }
  void close() override { output_->close(); }
  AudioPacing& pacing() override { return output_->pacing(); }

  void arm() { armed_ = true; }
  int stalls() const { return stalls_; }  // after close

 private:
  std::unique_ptr<AudioOutput> output_;
  std::chrono::milliseconds stall_;
  std::atomic<bool> armed_{false};
  unsigned rate_ = 48000;
  std::size_t sinceStall_ = 0;
  int stalls_ = 0;
};

// A second-long note through the output with the given format, its writer
// stalled three times during the note: the sounds the recording holds.
inline std::vector<SoundStretch> noteWithStalls(PulseServer& server, std::unique_ptr<AudioOutput> device,
                                                const AudioFormat& format, std::chrono::milliseconds stall) {
  using namespace std::chrono_literals;
  if (!server.startRecordingAndWait()) {
    ADD_FAILURE() << "the recorder did not start";
    return {};
  }
  StallingOutput output(std::move(device), stall);
  TonePath path(output, format);
  auto [driver, queue, player, thread] = path.parts();
  const AudioStatus status = thread.start();
  EXPECT_TRUE(status.available) << status.error;
  if (!status.available) return {};
  std::this_thread::sleep_for(200ms);  // asleep
  // Armed before the note is queued: the foreground play returns at once
  // if the tick has not yet taken the note up, but only once the note has
  // all but ended if it has.
  output.arm();
  player.playTones("mfL2O3A");          // a half note: about a second
  std::this_thread::sleep_for(1300ms);  // the note has played out
  queue.silence();
  thread.stop();
  EXPECT_EQ(output.stalls(), 3);
  EXPECT_EQ(thread.failure(), "");
  return soundStretches(server.stopRecording());
}

// A writer that never waits runs ahead of what is heard by the buffer, and
// no more: a second of a square written a period at a time as fast as the
// output takes it, from silence. The sound is heard unbroken, so each
// write's lead is the frames written by its return less the real time
// since the first began (less the moment the first frame took to be
// heard, which only lowers it). The most of it: more than half the buffer
// (the output fills it), less than the buffer and half a period.
inline void expectTheWriterRunsAheadByTheBuffer(PulseServer& server, AudioOutput& output, const AudioFormat& format) {
  using namespace std::chrono_literals;
  ASSERT_TRUE(server.startRecordingAndWait());
  ASSERT_EQ(output.open(format), "");
  SquareSynth synth(static_cast<double>(format.sampleRate));
  synth.setFrequency(440.0);
  std::vector<std::int16_t> sound(format.sampleRate);
  synth.render(sound.data(), sound.size());
  const auto first = std::chrono::steady_clock::now();
  double lead = 0;
  for (std::size_t at = 0; at < sound.size(); at += format.periodFrames) {
    const std::size_t count = std::min(format.periodFrames, sound.size() - at);
    output.write(sound.data() + at, count);
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    lead = std::max(lead, static_cast<double>(at + count) - since * format.sampleRate);
  }
  std::this_thread::sleep_for(400ms);
  const auto sounds = soundStretches(server.stopRecording());
  output.close();
  EXPECT_EQ(output.failure(), "");
  ASSERT_EQ(sounds.size(), 1u) << "the second of sound broke";
  EXPECT_LT(lead, static_cast<double>(format.bufferFrames + format.periodFrames / 2)) << "frames ahead";
  EXPECT_GT(lead, static_cast<double>(format.bufferFrames / 2)) << "frames ahead";
}

}  // namespace vorna::test
