#pragma once
// Sound through ALSA: the "default" device or a named one (PulseAudio and
// PipeWire are reached through their ALSA plugins). 48 kHz mono S16 with
// the format's buffer as the latency (ALSA divides it into periods itself;
// the output works with the sizes the device took). ALSA's own messages are
// silenced; underruns are recovered without a word.
//
// Every wait on the device is bounded. The stream is non-blocking, and a
// write that cannot hand over a single frame for stallLimitMs gives up,
// whatever the device reports meanwhile. The calls that a sound server can
// hold for good (open, prepare, start, drop, drain, close) run through
// callWithin with the same limit; a device that did not answer is not
// touched again, not even to close it. Once the device has failed for good
// the output tells why in failure() and goes on pacing in real time
// without sound.
//
// The stream starts as soon as it holds a period (after the open, an
// underrun or a restart), so a note after silence sounds without waiting
// for a buffer to fill; the write that starts it is bounded like the other
// calls that wait for the server, and a sound server is told to hold back
// a period before it plays a stream, so no start of a note is lost.
//
// A pause lets the device run dry, without a call to it (a server that
// hangs meanwhile would hold a drop or a drain). A dry stream through the
// pulse plugin may never take sound again if it is left running: the
// server waits for its prebuffer to fill, while the plugin's count of room,
// which loses frames whenever the server asks for more than a buffer, stays
// below a period, and its poll says ready all the while. So after a pause
// longer than two buffers the first write stops the stream and prepares it
// afresh, and it starts with the first period written. A stream that says
// it is ready and has no room for longer than a buffer is restarted the
// same way.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/audio/audio_pacer.h"
#include "platform/system/steady_time.h"

typedef struct _snd_pcm snd_pcm_t;

namespace vorna {

class AlsaAudioOutput : public AudioOutput, public AudioPacing {
 public:
  static constexpr int stallLimitMs = 2000;

  // time: what its waits on the device are read on.
  explicit AlsaAudioOutput(std::string device = "default", SteadyTime& time = systemSteadyTime());
  ~AlsaAudioOutput() override;

  std::string open(const AudioFormat& format) override;
  void write(const std::int16_t* frames, std::size_t count) override;
  void pause() override;
  void pausedFor(std::uint64_t frames) override { pausedFrames_ += frames; }
  std::uint64_t framesAhead() override;
  // snd_pcm_delay: what is in hand and the device's (or the sound server's,
  // through a plugin) own latency; framesAhead where it cannot tell.
  std::uint64_t delayFrames() override;
  void close() override;
  AudioPacing& pacing() override { return *this; }
  std::string failure() const override { return failure_; }

  const std::string& device() const { return device_; }
  // How often the stream was restarted because it had room for nothing
  // although it said it was ready (for the benchmark).
  std::uint64_t stuckRestarts() const { return stuckRestarts_; }

 private:
  void writeFrames(const std::int16_t* frames, std::size_t count);
  // Hands up to count frames to a stream holding queued, as writei does.
  long writeSome(const std::int16_t* frames, std::size_t count, std::size_t queued);
  // Runs call on the device within stallLimitMs; false when it did not
  // answer (the device is then given up and abandoned), else its result.
  bool callDevice(const std::function<int(snd_pcm_t*)>& call, int& result);
  // Drops what the stream holds and prepares it afresh; false once the
  // device has failed.
  bool restart();
  void start();
  void recover(int err);
  void giveUp(const std::string& why);
  void stall();

  std::string device_;
  SteadyTime& time_;
  snd_pcm_t* pcm_ = nullptr;
  bool broken_ = false;
  std::size_t deviceBuffer_ = 0;  // frames, as the device took the format's buffer
  std::size_t devicePeriod_ = 0;
  bool stalled_ = false;
  bool paused_ = false;
  std::uint64_t pausedFrames_ = 0;
  std::uint64_t stuckRestarts_ = 0;
  std::string failure_;
  AudioFormat format_;
  AudioPacer pacer_;  // stands in for the device once it has broken
};

// Keeps ALSA from printing on the terminal; called before every open.
void silenceAlsaMessages();

}  // namespace vorna
