#pragma once
// No sound at all, timed by the monotonic clock exactly as a device would
// be, so the tone tick and every wait on it keep real time.

#include "platform/audio_output.h"
#include "platform/audio_pacer.h"

namespace vorna {

class NullAudioOutput : public AudioOutput, public AudioPacing {
 public:
  explicit NullAudioOutput(SteadyTime& time = systemSteadyTime()) : pacer_(time) {}
  std::string open(const AudioFormat& format) override;
  void write(const std::int16_t* frames, std::size_t count) override;
  void pausedFor(std::uint64_t) override { pacer_.resume(); }
  std::uint64_t framesAhead() override { return pacer_.framesAhead(); }
  std::uint64_t marginFrames(const AudioFormat&) const override { return 0; }
  void close() override {}
  AudioPacing& pacing() override { return *this; }

 private:
  AudioPacer pacer_;
};

}  // namespace vorna
