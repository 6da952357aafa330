#pragma once
// The program's tone path on an output (platform/audio_path.h), under the
// name the sound tests and benchmarks know it by. The audio thread is not
// started. A test that wants the parts by name binds them:
//   test::TonePath path(output);
//   auto [driver, queue, player, thread] = path.parts();

#include "platform/audio_path.h"

namespace vorna::test {

using TonePath = AudioPath;

}  // namespace vorna::test
