#pragma once
// Writes the whole run into a 48 kHz mono 16-bit PCM WAV file, silence
// included, timed in real time like a device; the silence of a pause is
// written as it is reported. The header's RIFF and data
// sizes are rewritten after every write (samples first, sizes second), so
// the file is complete and valid whenever the process ends, by a signal
// too, with nothing left to do at that moment.

#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/audio_pacer.h"

namespace vorna {

class WavAudioOutput : public AudioOutput {
 public:
  static constexpr std::size_t headerBytes = 44;

  explicit WavAudioOutput(std::string path, SteadyTime& time = systemSteadyTime());
  ~WavAudioOutput() override;

  std::string open(const AudioFormat& format) override;
  void write(const std::int16_t* frames, std::size_t count) override;
  void pausedFor(std::uint64_t frames) override;
  bool keepsSilence() const override { return true; }
  void close() override;

  std::uint64_t dataBytes() const { return dataBytes_; }

 private:
  void writeSizes();
  void append(const std::uint8_t* bytes, std::size_t size);

  std::string path_;
  int fd_ = -1;
  std::uint64_t dataBytes_ = 0;
  bool full_ = false;  // the format's 4 GB limit reached: only pacing goes on
  AudioPacer pacer_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vorna
