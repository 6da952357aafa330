#pragma once
// The VORNA_AUDIO setting: which audio output the program uses.
//
//   (unset)        PulseAudio's default server when one takes the
//                  connection, else ALSA's "default" device
//   alsa           ALSA's "default" device
//   alsa:DEVICE    the named ALSA device
//   pulse          PulseAudio's default server, as libpulse finds it
//                  (PULSE_SERVER, client.conf, the user's runtime folder)
//   pulse:SERVER   the PulseAudio server at that address
//   null           no sound, timed in real time
//   wav:PATH       a WAV file of the whole run, timed in real time
//
// The values are those of the backend table (platform/audio_backends.h).
// Anything else is refused at start, and so is a SERVER longer than
// maxPulseServerLength (platform/audio_pulse.h).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/audio_output.h"

namespace vorna {

struct AudioSetting {
  // The backend's name in the table; empty for the automatic choice.
  std::string backend;
  std::string target;  // the ALSA device, the PulseAudio server (empty: the default) or the WAV file's path
  friend bool operator==(const AudioSetting&, const AudioSetting&) = default;
};

struct AudioSettingResult {
  std::optional<AudioSetting> setting;
  // When setting is empty: one line for standard error naming the value
  // found and what is allowed.
  std::string error;
};

// value: the variable's text, nullopt when it is not set.
AudioSettingResult parseAudioSetting(std::optional<std::string_view> value);

std::unique_ptr<AudioOutput> makeAudioOutput(const AudioSetting& setting);

// True when the setting's output is a device that can come back after it
// broke (PulseAudio, ALSA, the automatic choice of them), not a file or
// nothing.
bool audioOutputReconnects(const AudioSetting& setting);

// The output when nothing is set: the backends the table lets the
// automatic choice try, in its order, each at its default target; the
// first that opens is taken, and when none does, the last one's error is
// the reason. Today: PulseAudio's default server (PipeWire's pulse server
// too) when one takes the connection; otherwise (no libpulse, no server,
// the connection refused, the stream refused) ALSA's "default" device, with
// ALSA's error when that fails too. A server that takes the connection and
// then does not answer is not tried again through ALSA, whose pulse plugin
// would wait for the same server as long: the open fails with PulseAudio's
// error after its one wait.
class AutomaticAudioOutput : public AudioOutput {
 public:
  std::string open(const AudioFormat& format) override;
  void write(const std::int16_t* frames, std::size_t count) override;
  std::uint64_t framesAhead() override { return chosen_ ? chosen_->framesAhead() : 0; }
  std::uint64_t delayFrames() override { return chosen_ ? chosen_->delayFrames() : 0; }
  std::string failure() const override { return chosen_ ? chosen_->failure() : std::string(); }
  void close() override;
  // The backend chosen before, without a new choice.
  std::string reopen(const AudioFormat& format) override { return chosen_ ? chosen_->reopen(format) : open(format); }
  AudioPacing& pacing() override { return chosen_ ? chosen_->pacing() : devicePacing(); }

  // The output opened, or null when none could be.
  AudioOutput* chosen() const { return chosen_.get(); }

 private:
  std::unique_ptr<AudioOutput> chosen_;
};

}  // namespace vorna
