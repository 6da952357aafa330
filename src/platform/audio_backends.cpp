/*
 * Holds the table of audio outputs and answers the questions asked of it: which output has a given
 * name, what the setting may say, and which outputs to try when none is named. The lookups, the
 * list of allowed values and the help text are all derived from audioBackends(), so a new row
 * reaches them without further changes. Row order decides how values are listed, while
 * automaticOrder decides the order of trying.
 */
#include "platform/audio_backends.h"

#include <algorithm>
#include <array>

#include "platform/audio_alsa.h"
#include "platform/audio_null.h"
#include "platform/audio_pulse.h"
#include "platform/audio_wav.h"

namespace vorna {

namespace {

// A PulseAudio server that takes the connection and then does not answer
// is not tried again through ALSA, whose pulse plugin would wait for the
// same server as long.
bool pulseEndsAutomaticChoice(const AudioOutput& failed) {
  // The cast gives null for any other kind of output, and the answer is then false.
  const auto* pulse = dynamic_cast<const PulseAudioOutput*>(&failed);
  return pulse != nullptr && pulse->openFailure() == PulseAudioOutput::OpenFailure::noAnswer;
}

}  // namespace

// The table is static, so the pointers that findAudioBackend() and automaticAudioBackends() give
// out stay valid.
std::span<const AudioBackend> audioBackends() {
  // clang-format off
  static const std::array backends{
      AudioBackend{"alsa", true, "default", "DEVICE", 0, {},
                   [](const std::string& device) -> std::unique_ptr<AudioOutput> {
                     return std::make_unique<AlsaAudioOutput>(device);
                   },
                   2, "ALSA", nullptr},
      AudioBackend{"pulse", true, "", "SERVER", maxPulseServerLength, "a PulseAudio server address",
                   [](const std::string& server) -> std::unique_ptr<AudioOutput> {
                     return std::make_unique<PulseAudioOutput>(server);
                   },
                   1, "PulseAudio if a server runs", pulseEndsAutomaticChoice},
      AudioBackend{"null", true, "", "", 0, {},
                   [](const std::string&) -> std::unique_ptr<AudioOutput> {
                     return std::make_unique<NullAudioOutput>();
                   },
                   0, {}, nullptr},
      AudioBackend{"wav", false, "", "PATH", 0, {},
                   [](const std::string& path) -> std::unique_ptr<AudioOutput> {
                     return std::make_unique<WavAudioOutput>(path);
                   },
                   0, {}, nullptr},
  };
  // clang-format on
  return backends;
}

const AudioBackend* findAudioBackend(std::string_view name) {
  for (const AudioBackend& backend : audioBackends()) {
    if (backend.name == name) return &backend;
  }
  return nullptr;
}

// A row can give two values, the bare name and the name with a target. With ", " and " or " the
// table yields: alsa, alsa:DEVICE, pulse, pulse:SERVER, null or wav:PATH.
std::string audioSettingValues(std::string_view separator, std::string_view lastSeparator) {
  std::vector<std::string> values;
  for (const AudioBackend& backend : audioBackends()) {
    if (backend.bare) values.emplace_back(backend.name);
    if (!backend.targetWord.empty())
      values.push_back(std::string(backend.name) + ":" + std::string(backend.targetWord));
  }
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += i + 1 == values.size() ? lastSeparator : separator;
    out += values[i];
  }
  return out;
}

std::vector<const AudioBackend*> automaticAudioBackends() {
  std::vector<const AudioBackend*> tried;
  for (const AudioBackend& backend : audioBackends()) {
    // Zero keeps a row out of the automatic choice; of the others, pulse (1) comes before alsa
    // (2).
    if (backend.automaticOrder > 0) tried.push_back(&backend);
  }
  std::stable_sort(tried.begin(), tried.end(),
                   [](const AudioBackend* a, const AudioBackend* b) { return a->automaticOrder < b->automaticOrder; });
  return tried;
}

// Gives "PulseAudio if a server runs, else ALSA" for the present table.
std::string automaticAudioHelp() {
  std::string out;
  for (const AudioBackend* backend : automaticAudioBackends()) {
    if (!out.empty()) out += ", else ";
    out += backend->automaticHelp;
  }
  return out;
}

}  // namespace vorna
