#pragma once
// The tone path on an output, as the program runs it: the tone path on its
// own sample clock (tone/tone_path.h: driver, queue, player) and the audio
// thread that renders its driver into the output. The thread is not
// started. The program's own path is the quiz machine's, whose audio
// thread is made once the output is chosen; the sound tests and
// benchmarks build the whole of it here. To name the parts:
//   AudioPath path(output);
//   auto [driver, queue, player, thread] = path.parts();

#include <functional>

#include "platform/audio_output.h"
#include "platform/audio_thread.h"
#include "platform/steady_time.h"
#include "tone/tone_path.h"

namespace vorna {

class AudioPath {
 public:
  explicit AudioPath(
      AudioOutput& output, AudioFormat format = {}, SteadyTime& time = systemSteadyTime(),
      std::function<void()> lineCheck = [] {})
      : tones_(std::move(lineCheck)), thread_(tones_.driver(), output, format, time) {}
  AudioPath(const AudioPath&) = delete;
  AudioPath& operator=(const AudioPath&) = delete;

  struct Parts {
    SampleClockDriver& driver;
    ToneQueue& queue;
    TonePlayer& player;
    AudioThread& thread;
  };
  Parts parts() { return {tones_.driver(), tones_.queue(), tones_.player(), thread_}; }

  TonePath& tones() { return tones_; }
  AudioThread& thread() { return thread_; }

 private:
  TonePath tones_;
  AudioThread thread_;
};

}  // namespace vorna
