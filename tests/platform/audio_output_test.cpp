// The outputs without a device: the null output's real-time pacing and the
// ALSA output's refusal of a device that does not exist.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio_alsa.h"
#include "platform/audio_null.h"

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
