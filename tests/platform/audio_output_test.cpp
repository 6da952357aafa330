// The outputs without a device: the null output's real-time pacing, the
// pace after a pause (both on virtual time), and the ALSA output's refusal
// of a device that does not exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_alsa.h"
#include "platform/audio_null.h"
#include "platform/audio_wav.h"
#include "support/virtual_time.h"

namespace vorna {
namespace {

using test::VirtualSteadyTime;

// The pacing runs on virtual time: each output sleeps on a
// VirtualSteadyTime, so the figures are exact.
constexpr double frameSeconds = 1.0 / 48000;

// Writes frames in periods; returns the virtual time the writes took.
double writeFrames(AudioOutput& output, VirtualSteadyTime& time, std::size_t frames) {
  const AudioFormat format;
  std::vector<std::int16_t> period(format.periodFrames);
  const double before = time.seconds();
  for (std::size_t written = 0; written < frames; written += period.size()) {
    output.write(period.data(), period.size());
  }
  return time.seconds() - before;
}

// The outputs paced by the clock alone, each made on the given time.
struct PacedOutput {
  const char* name;
  std::function<std::unique_ptr<AudioOutput>(VirtualSteadyTime&)> make;
};
// The WAV case writes to a temporary file of its own, removed with the
// table (also when a case's assertion ends the test early).
struct PacedOutputs {
  explicit PacedOutputs(const std::string& tag)
      : wavPath((std::filesystem::temp_directory_path() / ("vorna-" + tag + "-" + std::to_string(::getpid()) + ".wav"))
                    .string()),
        cases{
            {"null", [](VirtualSteadyTime& time) { return std::make_unique<NullAudioOutput>(time); }},
            {"wav", [path = wavPath](VirtualSteadyTime& time) { return std::make_unique<WavAudioOutput>(path, time); }},
        } {}
  ~PacedOutputs() {
    std::error_code ignored;
    std::filesystem::remove(wavPath, ignored);
  }
  PacedOutputs(const PacedOutputs&) = delete;
  PacedOutputs& operator=(const PacedOutputs&) = delete;

  const std::string wavPath;
  const std::vector<PacedOutput> cases;
};

TEST(NullAudioOutput, PacesInRealTime) {
  // 0.2 s of sound beyond the buffer take the writer 0.2 s: the
  // buffer fills at once, then every period waits for one period to play.
  VirtualSteadyTime time;
  NullAudioOutput output(time);
  AudioFormat format;
  ASSERT_EQ(output.open(format), "");
  EXPECT_NEAR(writeFrames(output, time, format.bufferFrames), 0.0, 1e-9) << "the buffer takes its first fill at once";
  EXPECT_NEAR(writeFrames(output, time, 9600), 9600 * frameSeconds, 1e-6);
  output.close();
}

// After a stall (the process was stopped, say) the output does not rush to
// catch up, which would run a burst of ticks at once: it paces from then on.
TEST(NullAudioOutput, AfterAStallPacesAfreshInsteadOfCatchingUp) {
  VirtualSteadyTime time;
  NullAudioOutput output(time);
  AudioFormat format;
  ASSERT_EQ(output.open(format), "");
  writeFrames(output, time, format.bufferFrames);
  time.advance(std::chrono::milliseconds(300));
  // The period that finds the stall starts the pace afresh and a buffer's
  // worth goes in at once again; from then on the pace is real time, so
  // the rest takes its own time, less what the writer may have in hand at
  // the end (a period to a buffer), not nothing.
  const std::size_t rest = format.bufferFrames + 9600 - format.periodFrames;
  const double took = writeFrames(output, time, format.bufferFrames + 9600);
  EXPECT_GE(took, static_cast<double>(rest - format.bufferFrames) * frameSeconds - 1e-6);
  EXPECT_LE(took, static_cast<double>(rest - format.periodFrames) * frameSeconds + 1e-6);
}

// Once the buffer is full the paced outputs wait until it has played down
// to a period, so the writer sleeps once a buffer, not every period, and
// every wait leaves a period in hand.
TEST(PacedOutputs, WaitOnceABuffer) {
  const PacedOutputs paced("low-mark");
  for (const PacedOutput& c : paced.cases) {
    SCOPED_TRACE(c.name);
    VirtualSteadyTime time;
    auto output = c.make(time);
    const AudioFormat format;
    ASSERT_EQ(output->open(format), "");
    std::vector<std::int16_t> period(format.periodFrames);
    const int periods = 80;  // 2 s
    int waits = 0;
    for (int i = 0; i < periods; ++i) {
      const double before = time.seconds();
      output->write(period.data(), period.size());
      if (time.seconds() > before) {
        ++waits;
        EXPECT_EQ(output->framesAhead(), format.periodFrames) << "period " << i;
      }
    }
    // The first buffer goes in at once; then a wait every buffer's worth.
    const int fill = static_cast<int>(format.bufferFrames / format.periodFrames);
    EXPECT_EQ(waits, (periods - fill + fill - 1) / fill);
    // And the pace is real time all the same.
    EXPECT_GE(time.seconds(), (periods * format.periodFrames - format.bufferFrames) * frameSeconds - 1e-6);
    output->close();
  }
}

// After a pause the writes come at the pace they had before it, as into a
// device whose buffer is full of silence: a buffer's worth of sound takes
// a buffer's time instead of going in at once (so a tick started on waking
// runs in real time from its first period on).
TEST(PausedOutputs, PaceOnAsIfTheBufferWereFullOfSilence) {
  const PacedOutputs paced("pause");
  for (const PacedOutput& c : paced.cases) {
    SCOPED_TRACE(c.name);
    VirtualSteadyTime time;
    auto output = c.make(time);
    AudioFormat format;
    ASSERT_EQ(output->open(format), "");
    writeFrames(*output, time, 2 * format.bufferFrames);
    output->pacing().pause();
    time.advance(std::chrono::milliseconds(100));
    output->pacing().pausedFor(4800);
    // A buffer of sound after the silence: exactly a buffer's time.
    EXPECT_NEAR(writeFrames(*output, time, format.bufferFrames), format.bufferFrames * frameSeconds, 1e-6);
    output->close();
  }
}

TEST(AlsaAudioOutput, AMissingDeviceIsRefusedWithAlsasTextAndNothingPrinted) {
  AlsaAudioOutput output("vorna_no_such_device");
  testing::internal::CaptureStderr();
  const std::string error = output.open(AudioFormat{});
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("vorna_no_such_device"), std::string::npos) << error;
  // ALSA's own explanation follows the device's name.
  EXPECT_GT(error.size(), std::string("cannot open ALSA device \"vorna_no_such_device\": ").size()) << error;
  EXPECT_EQ(printed, "");
  output.close();  // harmless on an output that never opened
}

}  // namespace
}  // namespace vorna
