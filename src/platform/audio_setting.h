#pragma once
// The VORNA_AUDIO setting: which audio output the program uses.
//
//   alsa           ALSA's "default" device (the default when unset)
//   alsa:DEVICE    the named ALSA device
//   pulse          PulseAudio's default server, as libpulse finds it
//                  (PULSE_SERVER, client.conf, the user's runtime folder)
//   pulse:SERVER   the PulseAudio server at that address
//   null           no sound, timed in real time
//   wav:PATH       a WAV file of the whole run, timed in real time
//
// Anything else is refused at start.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio_output.h"

namespace vorna {

struct AudioSetting {
  enum class Kind { alsa, pulse, null, wav };
  Kind kind = Kind::alsa;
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

}  // namespace vorna
