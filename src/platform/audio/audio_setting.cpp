/*
 * Turns the text of the audio setting into a backend name and target, and that pair into an output
 * object. The parser and the factory both go by the backend table, so the parser reports bad text
 * as an error string, while the factory throws on a name the table lacks. An empty backend name
 * stands for the automatic choice, which picks its backend only when opened and then forwards
 * calls to it.
 */
#include "platform/audio/audio_setting.h"

#include <cctype>
#include <stdexcept>

#include "platform/audio/audio_backends.h"

namespace vorna {

AudioSettingResult parseAudioSetting(std::optional<std::string_view> value) {
  AudioSettingResult result;
  if (!value) {
    result.setting = AudioSetting{};
    return result;
  }
  const std::string_view text = *value;
  for (const AudioBackend& backend : audioBackends()) {
    if (backend.bare && text == backend.name) {
      result.setting = AudioSetting{std::string(backend.name), std::string(backend.bareTarget)};
      return result;
    }
    // The size test comes first, so that the index after the name is in range: "alsa" has no
    // character 4, and "alsa2:x" fails there because it is '2', not ':'.
    if (backend.targetWord.empty() || text.size() <= backend.name.size() ||
        text.substr(0, backend.name.size()) != backend.name || text[backend.name.size()] != ':') {
      continue;
    }
    const std::string_view target = text.substr(backend.name.size() + 1);
    // A limit of 0 means none; a target of exactly the limit passes.
    if (backend.maxTargetBytes > 0 && target.size() > backend.maxTargetBytes) {
      std::string word(backend.targetWord);
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      result.error = "vorna: the " + word + " of VORNA_AUDIO=" + std::string(backend.name) + ":" +
                     std::string(backend.targetWord) + " is " + std::to_string(target.size()) + " bytes long; " +
                     std::string(backend.targetNoun) + " may have at most " + std::to_string(backend.maxTargetBytes) +
                     " bytes";
      return result;
    }
    // An empty target, as in "alsa:", is not taken as the bare name; it runs on to the general
    // error.
    if (!target.empty()) {
      result.setting = AudioSetting{std::string(backend.name), std::string(target)};
      return result;
    }
  }
  result.error = "vorna: VORNA_AUDIO=\"" + std::string(text) + "\" is not an audio output; use " +
                 audioSettingValues(", ", " or ");
  return result;
}

std::unique_ptr<AudioOutput> makeAudioOutput(const AudioSetting& setting) {
  if (setting.backend.empty()) return std::make_unique<AutomaticAudioOutput>();
  const AudioBackend* backend = findAudioBackend(setting.backend);
  if (backend == nullptr) throw std::invalid_argument("no audio backend " + setting.backend);
  return backend->make(setting.target.empty() ? std::string(backend->bareTarget) : setting.target);
}

bool audioOutputReconnects(const AudioSetting& setting) {
  if (setting.backend.empty()) return true;
  const AudioBackend* backend = findAudioBackend(setting.backend);
  return backend != nullptr && backend->reconnects;
}

// Drops the earlier choice first, so after a failure chosen_ is null.
std::string AutomaticAudioOutput::open(const AudioFormat& format) {
  chosen_.reset();
  std::string error;
  for (const AudioBackend* backend : automaticAudioBackends()) {
    std::unique_ptr<AudioOutput> output = backend->make(std::string(backend->bareTarget));
    error = output->open(format);
    if (error.empty()) {
      chosen_ = std::move(output);
      return {};
    }
    // Asked while the failed output still exists, since the answer depends on its state.
    if (backend->endsAutomaticChoice && backend->endsAutomaticChoice(*output)) return error;
  }
  return error;
}

void AutomaticAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (chosen_) chosen_->write(frames, count);
}

// Keeps chosen_, so that reopen() returns to the same backend.
void AutomaticAudioOutput::close() {
  if (chosen_) chosen_->close();
}

}  // namespace vorna
