// The outputs without a device: the null output's real-time pacing, the
// pace after a pause, and the ALSA output's refusal of a device that does
// not exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_alsa.h"
#include "platform/audio_null.h"
#include "platform/audio_wav.h"

namespace vorna {
namespace {

TEST(NullAudioOutput, PacesInRealTime) {
  // 0.2 s of sound beyond the 20 ms buffer cannot be taken in much faster
  // than it would play (a generous bound: this is no speed test).
  NullAudioOutput output;
  AudioFormat format;
  ASSERT_EQ(output.open(format), "");
  std::vector<std::int16_t> period(format.periodFrames);
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t written = 0; written < format.bufferFrames + 9600; written += period.size()) {
    output.write(period.data(), period.size());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  output.close();
  EXPECT_GE(seconds, 0.15);
}

// After a stall (the process was stopped, say) the output does not rush to
// catch up, which would run a burst of ticks at once: it paces from then on.
TEST(NullAudioOutput, AfterAStallPacesAfreshInsteadOfCatchingUp) {
  NullAudioOutput output;
  AudioFormat format;
  ASSERT_EQ(output.open(format), "");
  std::vector<std::int16_t> period(format.periodFrames);
  for (std::size_t written = 0; written < format.bufferFrames; written += period.size()) {
    output.write(period.data(), period.size());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t written = 0; written < format.bufferFrames + 9600; written += period.size()) {
    output.write(period.data(), period.size());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 0.15);
}

// After a pause the writes come at the pace they had before it, as into a
// device whose buffer is full of silence: a buffer's worth of sound takes
// a buffer's time instead of going in at once (so a tick started on waking
// runs in real time from its first period on).
TEST(PausedOutputs, PaceOnAsIfTheBufferWereFullOfSilence) {
  const std::string wavPath =
      (std::filesystem::temp_directory_path() / ("vorna-pause-" + std::to_string(::getpid()) + ".wav")).string();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<AudioOutput>()> make;
  };
  const std::vector<Case> cases = {
      {"null", [] { return std::make_unique<NullAudioOutput>(); }},
      {"wav", [&] { return std::make_unique<WavAudioOutput>(wavPath); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto output = c.make();
    AudioFormat format;
    ASSERT_EQ(output->open(format), "");
    std::vector<std::int16_t> period(format.periodFrames);
    for (std::size_t written = 0; written < 2 * format.bufferFrames; written += period.size()) {
      output->write(period.data(), period.size());
    }
    output->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    output->pausedFor(4800);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t written = 0; written < format.bufferFrames; written += period.size()) {
      output->write(period.data(), period.size());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    output->close();
    // 20 ms of sound after 20 ms of silence: at least most of 20 ms.
    EXPECT_GE(seconds, 0.015);
  }
  std::filesystem::remove(wavPath);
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
