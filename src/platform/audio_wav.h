#pragma once
// Writes the whole run into a 48 kHz mono 16-bit PCM WAV file, silence
// included, timed in real time like a device; the silence of a pause is
// written as it is reported.
//
// Samples are gathered while the writer runs ahead of the pace and go into
// the file each time it is about to wait for it (a buffer apart), before a
// pause and at the close: one write for the samples, one for the header's
// RIFF and data sizes after them. So whenever the process ends, by a signal
// too, with nothing left to do at that moment, the file is a valid WAV of
// all the sound but what the writer had gathered since its last wait (at
// most a buffer, nearly all of it not yet due to be played).
//
// The file is opened by prepare() (before the terminal is taken, so a path
// that cannot be written is refused at once), without waiting: a FIFO that
// nobody reads is refused, and so is anything else the header cannot be
// rewritten in (a pipe, a socket). A write that fails while the run goes on
// (a full file system, the file-size limit) is the output's failure(): the
// file keeps every whole sample that went out and is cut off after them,
// so it stays a valid WAV of every sample its header counts.

#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/audio_pacer.h"

namespace vorna {

class WavAudioOutput : public AudioOutput, public AudioPacing {
 public:
  static constexpr std::size_t headerBytes = 44;

  explicit WavAudioOutput(std::string path, SteadyTime& time = systemSteadyTime());
  ~WavAudioOutput() override;

  std::string prepare() override;
  std::string open(const AudioFormat& format) override;
  std::string failure() const override { return failure_; }
  void write(const std::int16_t* frames, std::size_t count) override;
  void pause() override { flush(); }
  void pausedFor(std::uint64_t frames) override;
  std::uint64_t framesAhead() override { return pacer_.framesAhead(); }
  std::uint64_t marginFrames(const AudioFormat&) const override { return 0; }
  bool keepsSilence() const override { return true; }
  void close() override;
  AudioPacing& pacing() override { return *this; }

  std::uint64_t dataBytes() const { return dataBytes_; }

 private:
  // Writes the gathered samples and the sizes that count them.
  void flush();
  void writeSizes();
  void append(const std::uint8_t* bytes, std::size_t size);
  // Keeps the file valid after a failed write and notes why it failed.
  void failed(int error);
  std::string cannotWrite(const std::string& reason) const;

  std::string path_;
  int fd_ = -1;
  std::uint64_t dataBytes_ = 0;
  bool full_ = false;  // the format's 4 GB limit reached or a write failed: only pacing goes on
  std::string failure_;
  AudioPacer pacer_;
  std::uint8_t header_[headerBytes] = {};
  std::vector<std::uint8_t> pending_;  // samples gathered, not yet in the file
  std::size_t flushBytes_ = 0;         // written at the latest when this many are gathered
};

}  // namespace vorna
