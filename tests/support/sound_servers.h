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
// When a stream runs dry, the last part of what it was given (here 208 of
// a period's 1200 frames, less than the server's 1024-frame quantum) is
// not played out but kept, and heard only in front of the next write: the
// next lone period is heard with the last one's tail before it (and
// measures 39 cents sharp).
inline constexpr const char* pipeWireRanDryPeriod =
    "pipewire-pulse keeps a dry stream's last part of a quantum and plays it before the next write";
// A period handed over in two halves 100 ms apart is heard as two sounds:
// the server does not hold a stream's start back until it has a period.
inline constexpr const char* pipeWireHalfPeriod =
    "pipewire-pulse plays a period handed over in two halves as two sounds";

}  // namespace vorna::test
