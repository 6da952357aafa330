#pragma once
// The program's tone path on an output, wired as the program wires it: the
// sample-clock driver (the tone generator and the tick), the tone queue on
// it, the tone player and the audio thread. The audio thread is not
// started. A test that wants the parts by name binds them:
//   test::TonePath path(output);
//   auto& [driver, queue, player, thread] = path;

#include "platform/audio_output.h"
#include "platform/audio_thread.h"
#include "platform/steady_time.h"
#include "tone/sample_clock.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna::test {

struct TonePath {
  explicit TonePath(AudioOutput& output, AudioFormat format = {}, SteadyTime& time = systemSteadyTime())
      : queue(driver, driver), player(queue, [] {}), thread(driver, output, format, time) {
    driver.connect(queue);
  }
  TonePath(const TonePath&) = delete;
  TonePath& operator=(const TonePath&) = delete;

  SampleClockDriver driver;
  ToneQueue queue;
  TonePlayer player;
  AudioThread thread;
};

}  // namespace vorna::test
