#include "platform/audio_alsa.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vorna {
namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silenceAlsaMessages() { snd_lib_error_set_handler(&ignoreAlsaMessage); }

AlsaAudioOutput::AlsaAudioOutput(std::string device) : device_(std::move(device)) {}

AlsaAudioOutput::~AlsaAudioOutput() { close(); }

std::string AlsaAudioOutput::open(const AudioFormat& format) {
  silenceAlsaMessages();
  format_ = format;
  broken_ = false;
  stalled_ = false;
  paused_ = false;
  failure_.clear();
  // Non-blocking, so that a device that stops taking sound is noticed
  // (snd_pcm_wait with a limit) instead of holding the writer for good.
  int err = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    pcm_ = nullptr;
    return "cannot open ALSA device \"" + device_ + "\": " + snd_strerror(err);
  }
  const unsigned latencyUs =
      static_cast<unsigned>(format.bufferFrames * 1000000u / format.sampleRate);  // 20 ms: 4 periods of 5 ms
  err = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, format.sampleRate,
                           1 /* let ALSA resample if the device needs it */, latencyUs);
  if (err < 0) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    return "cannot set up ALSA device \"" + device_ + "\" for 48 kHz mono 16-bit sound: " + snd_strerror(err);
  }
  return {};
}

void AlsaAudioOutput::giveUp(const std::string& why) {
  broken_ = true;
  failure_ = "ALSA device \"" + device_ + "\" failed while playing: " + why;
  pacer_.start(format_.sampleRate, format_.bufferFrames);
}

void AlsaAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (paused_ && !broken_) {
    paused_ = false;
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_XRUN) {
      const int err = snd_pcm_prepare(pcm_);
      if (err < 0) giveUp(snd_strerror(err));
    }
    // A buffer of silence first, so that the writes after the pause come
    // at the pace they had before it, not a buffer's worth at once.
    if (!broken_) {
      const std::vector<std::int16_t> silence(format_.bufferFrames, 0);
      writeFrames(silence.data(), silence.size());
    }
  }
  writeFrames(frames, count);
}

void AlsaAudioOutput::writeFrames(const std::int16_t* frames, std::size_t count) {
  int failedInARow = 0;
  while (!broken_ && count > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames, count);
    if (n >= 0) {
      frames += n;
      count -= static_cast<std::size_t>(n);
      failedInARow = 0;
      continue;
    }
    if (n == -EAGAIN) {
      // The buffer is full: wait for room, as a blocking write would.
      const int ready = snd_pcm_wait(pcm_, stallLimitMs);
      if (ready == 0) {
        stalled_ = true;
        giveUp("it took no sound for " + std::to_string(stallLimitMs / 1000) + " s");
      }
      if (ready >= 0) continue;
      n = ready;
    }
    // An underrun or a suspend: recover silently and write on, unless the
    // device cannot be recovered or its writes keep failing regardless.
    int err = static_cast<int>(n);
    if (++failedInARow <= maxFailedWrites) err = snd_pcm_recover(pcm_, err, 1);
    if (err < 0) giveUp(snd_strerror(err));
  }
  if (broken_) pacer_.wrote(count);
}

void AlsaAudioOutput::close() {
  if (!pcm_) return;
  if (stalled_) {
    // A device that stopped answering would hold any further call, the
    // close included: the handle is left to the end of the process.
    pcm_ = nullptr;
    return;
  }
  if (broken_) {
    snd_pcm_drop(pcm_);
  } else {
    snd_pcm_nonblock(pcm_, 0);  // a non-blocking drain would not wait for the sound
    snd_pcm_drain(pcm_);
  }
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

}  // namespace vorna
