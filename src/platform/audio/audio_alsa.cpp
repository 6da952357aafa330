#include "platform/audio/audio_alsa.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_bounded_call.h"

namespace vorna {
namespace {

using Clock = SteadyTime::Clock;
constexpr std::chrono::milliseconds stallLimit{AlsaAudioOutput::stallLimitMs};

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Opens and sets up the stream; on a failure the reason and a null handle.
struct Opened {
  snd_pcm_t* pcm = nullptr;
  std::string error;
  snd_pcm_uframes_t bufferFrames = 0;  // as the device took them
  snd_pcm_uframes_t periodFrames = 0;
};

Opened openStream(const std::string& device, const AudioFormat& format) {
  Opened opened;
  // Non-blocking, so that the writer's waits are its own and bounded.
  int err = snd_pcm_open(&opened.pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    opened.pcm = nullptr;
    opened.error = "cannot open ALSA device \"" + device + "\": " + snd_strerror(err);
    return opened;
  }
  // ALSA divides the latency into periods itself (four, where it can).
  const auto latencyUs = static_cast<unsigned>(format.bufferFrames * 1000000u / format.sampleRate);
  err = snd_pcm_set_params(opened.pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, format.sampleRate,
                           1 /* let ALSA resample if the device needs it */, latencyUs);
  if (err >= 0) err = snd_pcm_get_params(opened.pcm, &opened.bufferFrames, &opened.periodFrames);
  if (err >= 0) {
    // The stream starts once it holds a period. The pulse plugin makes this
    // the server's prebuffer for every stream it connects after a prepare:
    // a threshold that never starts the stream (ALSA's boundary) comes out
    // there as none at all, and such a stream plays from the moment it is
    // connected, so that what is written a little later lands behind the
    // server's read point and the start of the note is lost.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    err = snd_pcm_sw_params_current(opened.pcm, sw);
    if (err >= 0) err = snd_pcm_sw_params_set_start_threshold(opened.pcm, sw, opened.periodFrames);
    if (err >= 0) err = snd_pcm_sw_params(opened.pcm, sw);
  }
  if (err < 0) {
    snd_pcm_close(opened.pcm);
    opened.pcm = nullptr;
    opened.error = "cannot set up ALSA device \"" + device + "\" for 48 kHz mono 16-bit sound: " + snd_strerror(err);
  }
  return opened;
}

}  // namespace

void silenceAlsaMessages() { snd_lib_error_set_handler(&ignoreAlsaMessage); }

AlsaAudioOutput::AlsaAudioOutput(std::string device, SteadyTime& time) : device_(std::move(device)), time_(time) {}

AlsaAudioOutput::~AlsaAudioOutput() { close(); }

std::string AlsaAudioOutput::open(const AudioFormat& format) {
  silenceAlsaMessages();
  format_ = format;
  broken_ = false;
  stalled_ = false;
  paused_ = false;
  failure_.clear();
  // A sound server that is hung holds the open (the plugin waits for its
  // answers): bounded like every other call. An open that ends after the
  // caller has given up on it closes its own handle, which nothing uses.
  const std::optional<Opened> opened = callWithin(
      time_, stallLimit, [device = device_, format] { return openStream(device, format); },
      [](Opened& late) {
        if (late.pcm != nullptr) snd_pcm_close(late.pcm);
      });
  if (!opened) {
    return "cannot open ALSA device \"" + device_ + "\": it did not answer within " +
           std::to_string(stallLimitMs / 1000) + " s";
  }
  pcm_ = opened->pcm;
  deviceBuffer_ = opened->bufferFrames;
  devicePeriod_ = opened->periodFrames;
  return opened->error;
}

void AlsaAudioOutput::giveUp(const std::string& why) {
  if (broken_) return;
  broken_ = true;
  failure_ = "ALSA device \"" + device_ + "\" failed while playing: " + why;
  pacer_.start(format_.sampleRate, format_.bufferFrames);
}

void AlsaAudioOutput::stall() {
  stalled_ = true;
  giveUp("it took no sound for " + std::to_string(stallLimitMs / 1000) + " s");
}

bool AlsaAudioOutput::callDevice(const std::function<int(snd_pcm_t*)>& call, int& result) {
  const std::optional<int> answered = callWithin(stallLimit, [pcm = pcm_, call] { return call(pcm); });
  if (!answered) {
    stall();
    return false;
  }
  result = *answered;
  return true;
}

bool AlsaAudioOutput::restart() {
  int err = 0;
  if (!callDevice(
          [](snd_pcm_t* pcm) {
            snd_pcm_drop(pcm);
            return snd_pcm_prepare(pcm);
          },
          err)) {
    return false;
  }
  if (err < 0) giveUp(snd_strerror(err));
  return !broken_;
}

void AlsaAudioOutput::start() {
  int err = 0;
  if (callDevice([](snd_pcm_t* pcm) { return snd_pcm_start(pcm); }, err) && err < 0) recover(err);
}

// An underrun or a suspend: recovered silently; the stream is prepared
// again and started once a period has come.
void AlsaAudioOutput::recover(int err) {
  if (err == -ENODEV) {
    giveUp(snd_strerror(err));
    return;
  }
  int result = 0;
  if (callDevice([err](snd_pcm_t* pcm) { return snd_pcm_recover(pcm, err, 1); }, result) && result < 0) {
    giveUp(snd_strerror(result));
  }
}

void AlsaAudioOutput::pause() {
  paused_ = true;
  pausedFrames_ = 0;
}

void AlsaAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (paused_ && !broken_) {
    paused_ = false;
    if (pausedFrames_ >= 2 * deviceBuffer_) restart();
  }
  writeFrames(frames, count);
}

void AlsaAudioOutput::writeFrames(const std::int16_t* frames, std::size_t count) {
  const auto periodTime = std::chrono::microseconds(devicePeriod_ * 1000000u / format_.sampleRate);
  const auto bufferTime = std::chrono::microseconds(deviceBuffer_ * 1000000u / format_.sampleRate);
  Clock::time_point tookFrames = time_.now();
  bool saidReady = false;  // and had no room, since readySince
  Clock::time_point readySince = tookFrames;
  while (!broken_ && count > 0) {
    const Clock::time_point now = time_.now();
    if (now - tookFrames >= stallLimit) {
      stall();
      break;
    }
    const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
    if (room < 0) {
      recover(static_cast<int>(room));
      continue;
    }
    if (room > 0) {
      // Never more than there is room for: the plugin's room may stay below
      // a period for good, and a write of more than the room waits for a
      // whole period.
      const std::size_t take = std::min<std::size_t>(count, static_cast<std::size_t>(room));
      const std::size_t queued = deviceBuffer_ - std::min(deviceBuffer_, static_cast<std::size_t>(room));
      const auto n = writeSome(frames, take, queued);
      if (broken_) break;
      if (n > 0) {
        frames += n;
        count -= static_cast<std::size_t>(n);
        tookFrames = now;
        saidReady = false;
        // A stream from silence starts as soon as it holds a period, also
        // where the device did not start it itself.
        if (queued + static_cast<std::size_t>(n) >= devicePeriod_ && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
          start();
        }
        continue;
      }
      if (n < 0 && n != -EAGAIN) {
        recover(static_cast<int>(n));
        continue;
      }
    }
    // No room. A prepared stream is full and waits to be started.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
      start();
      continue;
    }
    if (saidReady) {
      // The device said it was ready and still has no room: give it a
      // period, and restart a stream that stays like this for a buffer.
      if (now - readySince >= bufferTime) {
        ++stuckRestarts_;
        saidReady = false;
        restart();
      } else {
        time_.sleepFor(periodTime);
      }
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stallLimit - (now - tookFrames));
    const int ready = snd_pcm_wait(pcm_, static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, left.count())));
    if (ready < 0) {
      recover(ready);
    } else if (ready > 0) {
      saidReady = true;
      readySince = now;
    }
  }
  if (broken_) pacer_.wrote(count);
}

// A write that brings a prepared stream to its start threshold starts it
// from inside ALSA, which waits for a sound server to answer: such a write
// is bounded like a start, on a copy of the frames (a call given up on may
// still read them later). Every other write only hands frames over.
long AlsaAudioOutput::writeSome(const std::int16_t* frames, std::size_t count, std::size_t queued) {
  if (queued + count < devicePeriod_ || snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED) {
    return snd_pcm_writei(pcm_, frames, count);
  }
  auto copy = std::make_shared<std::vector<std::int16_t>>(frames, frames + count);
  int written = 0;
  if (!callDevice([copy](snd_pcm_t* pcm) { return static_cast<int>(snd_pcm_writei(pcm, copy->data(), copy->size())); },
                  written)) {
    return 0;
  }
  return written;
}

// The frames in the device's buffer, from the same local count of room the
// writes use (no call that waits for a sound server); 0 when the stream
// cannot say.
std::uint64_t AlsaAudioOutput::framesAhead() {
  if (broken_) return pacer_.framesAhead();
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_uframes_t period = 0;
  if (!pcm_ || snd_pcm_get_params(pcm_, &buffer, &period) < 0) return 0;
  const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
  if (room < 0 || static_cast<snd_pcm_uframes_t>(room) >= buffer) return 0;
  return buffer - static_cast<snd_pcm_uframes_t>(room);
}

std::uint64_t AlsaAudioOutput::delayFrames() {
  if (broken_ || !pcm_) return framesAhead();
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return framesAhead();
  return static_cast<std::uint64_t>(delay);
}

void AlsaAudioOutput::close() {
  if (!pcm_) return;
  snd_pcm_t* pcm = pcm_;
  pcm_ = nullptr;
  // A device that stopped answering would hold any further call, the close
  // included: the handle is left to the end of the process.
  if (stalled_) return;
  const bool drain = !broken_;
  const std::optional<int> closed = callWithin(stallLimit, [pcm, drain] {
    if (drain) {
      // A stream that was never started would never drain.
      if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
      snd_pcm_nonblock(pcm, 0);  // a non-blocking drain would not wait for the sound
      snd_pcm_drain(pcm);
    } else {
      snd_pcm_drop(pcm);
    }
    return snd_pcm_close(pcm);
  });
  (void)closed;  // one that did not answer is left as it is
}

}  // namespace vorna
