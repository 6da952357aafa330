#pragma once
// Sound through ALSA: the "default" device or a named one (PulseAudio and
// PipeWire are reached through their ALSA plugins). 48 kHz mono S16 with
// about 20 ms of buffer in 5 ms periods. ALSA's own messages are silenced;
// underruns are recovered without a word. The device has failed for good
// when snd_pcm_recover cannot recover a write, when writes keep failing
// although it does (maxFailedWrites in a row without a frame written), or
// when it takes no sound for stallLimitMs (a sound server that hangs); the
// output then tells why in failure() and goes on pacing in real time
// without sound. A device that hung is not touched again, not even to
// close it. A pause lets the device run dry, without a call to it (a
// server that hangs meanwhile would hold a drop or a drain); the underrun
// that follows is expected, and the next write prepares the device again
// and fills its buffer with silence ahead of the sound, as it was before.

#include <string>

#include "platform/audio_output.h"
#include "platform/audio_pacer.h"

typedef struct _snd_pcm snd_pcm_t;

namespace vorna {

class AlsaAudioOutput : public AudioOutput {
 public:
  static constexpr int maxFailedWrites = 8;
  static constexpr int stallLimitMs = 2000;

  explicit AlsaAudioOutput(std::string device = "default");
  ~AlsaAudioOutput() override;

  std::string open(const AudioFormat& format) override;
  void write(const std::int16_t* frames, std::size_t count) override;
  void pause() override { paused_ = true; }
  void close() override;
  std::string failure() const override { return failure_; }

  const std::string& device() const { return device_; }

 private:
  void writeFrames(const std::int16_t* frames, std::size_t count);
  void giveUp(const std::string& why);

  std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  bool broken_ = false;
  bool stalled_ = false;
  bool paused_ = false;
  std::string failure_;
  AudioFormat format_;
  AudioPacer pacer_;  // stands in for the device once it has broken
};

// Keeps ALSA from printing on the terminal; called before every open.
void silenceAlsaMessages();

}  // namespace vorna
