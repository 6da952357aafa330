/*
 * Turns the text of the audio setting into a kind and a target, and that into an output object.
 * parseAudioSetting() only checks the text and opens nothing; makeAudioOutput() constructs the
 * matching output. The automatic kind puts its choice off until open(), which tries PulseAudio and
 * then ALSA and keeps the one that opened in chosen_. Later calls are passed on to it, and do
 * nothing while there is none.
 */
#include "platform/audio_setting.h"

#include "platform/audio_alsa.h"
#include "platform/audio_null.h"
#include "platform/audio_pulse.h"
#include "platform/audio_wav.h"

namespace vorna {

AudioSettingResult parseAudioSetting(std::optional<std::string_view> value) {
  AudioSettingResult result;
  if (!value) {
    // Only an unset value means automatic; a text that is set but empty ends in the error below.
    result.setting = AudioSetting{AudioSetting::Kind::automatic, {}};
    return result;
  }
  const std::string_view text = *value;
  auto after = [&](std::string_view prefix) -> std::optional<std::string_view> {
    // substr() stops at the end of the text, so one shorter than the prefix simply does not match.
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    return text.substr(prefix.size());
  };
  if (text == "alsa") {
    result.setting = AudioSetting{AudioSetting::Kind::alsa, "default"};
  } else if (text == "pulse") {
    result.setting = AudioSetting{AudioSetting::Kind::pulse, {}};
  } else if (text == "null") {
    result.setting = AudioSetting{AudioSetting::Kind::null, {}};
  } else if (auto device = after("alsa:"); device && !device->empty()) {
    // Only the first colon divides: alsa:hw:0 gives the device hw:0. A prefix with nothing after
    // it falls through to the last error.
    result.setting = AudioSetting{AudioSetting::Kind::alsa, std::string(*device)};
  } else if (auto server = after("pulse:"); server && server->size() > maxPulseServerLength) {
    // A server of exactly maxPulseServerLength bytes is still accepted.
    result.error = "vorna: the server of VORNA_AUDIO=pulse:SERVER is " + std::to_string(server->size()) +
                   " bytes long; a PulseAudio server address may have at most " + std::to_string(maxPulseServerLength) +
                   " bytes";
  } else if (server && !server->empty()) {
    result.setting = AudioSetting{AudioSetting::Kind::pulse, std::string(*server)};
  } else if (auto path = after("wav:"); path && !path->empty()) {
    result.setting = AudioSetting{AudioSetting::Kind::wav, std::string(*path)};
  } else {
    result.error = "vorna: VORNA_AUDIO=\"" + std::string(text) +
                   "\" is not an audio output; use alsa, alsa:DEVICE, pulse, pulse:SERVER, null or wav:PATH";
  }
  return result;
}

std::unique_ptr<AudioOutput> makeAudioOutput(const AudioSetting& setting) {
  switch (setting.kind) {
    case AudioSetting::Kind::null: return std::make_unique<NullAudioOutput>();
    case AudioSetting::Kind::wav: return std::make_unique<WavAudioOutput>(setting.target);
    case AudioSetting::Kind::pulse: return std::make_unique<PulseAudioOutput>(setting.target);
    case AudioSetting::Kind::automatic: return std::make_unique<AutomaticAudioOutput>();
    case AudioSetting::Kind::alsa: break;
  }
  return std::make_unique<AlsaAudioOutput>(setting.target.empty() ? "default" : setting.target);
}

std::string AutomaticAudioOutput::open(const AudioFormat& format) {
  // Drops the output of an earlier open, so that a failed one leaves nothing to write to.
  chosen_.reset();
  auto pulse = std::make_unique<PulseAudioOutput>();
  const std::string error = pulse->open(format);
  if (error.empty()) {
    chosen_ = std::move(pulse);
    return {};
  }
  // ALSA's default device may lead to the same silent server and wait as long again.
  if (pulse->openFailure() == PulseAudioOutput::OpenFailure::noAnswer) return error;
  auto alsa = std::make_unique<AlsaAudioOutput>("default");
  std::string alsaError = alsa->open(format);
  // When both fail, ALSA's error is the one returned.
  if (alsaError.empty()) chosen_ = std::move(alsa);
  return alsaError;
}

void AutomaticAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (chosen_) chosen_->write(frames, count);
}

void AutomaticAudioOutput::pause() {
  if (chosen_) chosen_->pause();
}

void AutomaticAudioOutput::pausedFor(std::uint64_t frames) {
  if (chosen_) chosen_->pausedFor(frames);
}

void AutomaticAudioOutput::close() {
  if (chosen_) chosen_->close();
}

}  // namespace vorna
