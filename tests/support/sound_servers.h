#pragma once
// The sound-server tests run once against each kind of private server:
//   INSTANTIATE_TEST_SUITE_P(, Suite, test::eachSoundServer(), test::soundServerTestName);
// names them Suite.Test/PulseAudio and Suite.Test/PipeWire.

#include <gtest/gtest.h>

#include <string>

#include "support/pulse_server.h"

namespace vorna::test {

inline auto eachSoundServer() { return ::testing::Values(SoundServerKind::pulseAudio, SoundServerKind::pipeWire); }

inline std::string soundServerTestName(const ::testing::TestParamInfo<SoundServerKind>& info) {
  return serverName(info.param);
}

// A test's own server of its parameter's kind.
class SoundServerTest : public ::testing::TestWithParam<SoundServerKind> {};

// What pipewire-pulse 0.3.65 does otherwise than PulseAudio in the checks
// of a lone period, the same through ALSA's pulse plugin and through the
// native output (so not of either output's making): the tests that meet
// it are skipped through PipeWire, saying which.
// A lone period written after the stream ran dry comes back 39 cents
// sharp (a 262 Hz square is heard at 267.9 Hz), on its length and time.
inline constexpr const char* pipeWireRanDryPeriod =
    "through pipewire-pulse a lone period after the stream ran dry is heard 39 cents sharp";
// A period handed over in two halves 100 ms apart is heard from its first
// half on, in pieces: the server does not hold a stream's start back
// until it has a period.
inline constexpr const char* pipeWireHalfPeriod = "pipewire-pulse plays a stream from silence before it holds a period";
// Not yet explained, and only natively (through ALSA's plugin the buffer
// rides over the same stall): the native output's note breaks when its
// writer stalls for half the buffer, every time.
inline constexpr const char* pipeWireStalledNativeWriter =
    "through pipewire-pulse the native output's note breaks at a writer stall of half the buffer (open fault)";

}  // namespace vorna::test
