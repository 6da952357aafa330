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

}  // namespace vorna::test
