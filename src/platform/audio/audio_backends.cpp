/*
 * Holds the table of sound backends and answers questions about it by walking the rows. Lookup by
 * name, the text of allowed values and the automatic choice with its help text all start from
 * audioBackends(), so a changed row reaches each of them. The pointers handed out lead into that
 * one static table, and an output comes into being only when a row's make is called.
 */
#include "platform/audio/audio_backends.h"

#include <algorithm>
#include <array>

#include "platform/audio/audio_alsa.h"
#include "platform/audio/audio_null.h"
#include "platform/audio/audio_pulse.h"
#include "platform/audio/audio_wav.h"

namespace vorna {

namespace {

// A PulseAudio server that takes the connection and then does not answer
// is not tried again through ALSA, whose pulse plugin would wait for the
// same server as long.
bool pulseEndsAutomaticChoice(const AudioOutput& failed) {
  // The cast gives null for an output of another type, and the answer is then false.
  const auto* pulse = dynamic_cast<const PulseAudioOutput*>(&failed);
  return pulse != nullptr && pulse->openFailure() == PulseAudioOutput::OpenFailure::noAnswer;
}

}  // namespace

std::span<const AudioBackend> audioBackends() {
  // Static, so the span and the row pointers taken from it stay valid after the return. Designated
  // initializers must follow the field order of AudioBackend; a field left out keeps its default.
  static const std::array backends{
      AudioBackend{
          .name = "alsa",
          .bare = true,
          .bareTarget = "default",
          .targetWord = "DEVICE",
          .make = [](const std::string& device) -> std::unique_ptr<AudioOutput> {
            return std::make_unique<AlsaAudioOutput>(device);
          },
          .automaticOrder = 2,
          .automaticHelp = "ALSA",
          .reconnects = true,
      },
      AudioBackend{
          .name = "pulse",
          .bare = true,
          .targetWord = "SERVER",
          .maxTargetBytes = maxPulseServerLength,
          .targetNoun = "a PulseAudio server address",
          .make = [](const std::string& server) -> std::unique_ptr<AudioOutput> {
            return std::make_unique<PulseAudioOutput>(server);
          },
          .automaticOrder = 1,
          .automaticHelp = "PulseAudio if a server runs",
          .endsAutomaticChoice = pulseEndsAutomaticChoice,
          .reconnects = true,
      },
      AudioBackend{
          .name = "null",
          .bare = true,
          .make = [](const std::string&) -> std::unique_ptr<AudioOutput> {
            return std::make_unique<NullAudioOutput>();
          },
      },
      AudioBackend{
          .name = "wav",
          .targetWord = "PATH",
          .make = [](const std::string& path) -> std::unique_ptr<AudioOutput> {
            return std::make_unique<WavAudioOutput>(path);
          },
      },
  };
  return backends;
}

// Matches the whole name exactly, so "alsa:DEVICE" finds nothing: the caller splits off the target
// first.
const AudioBackend* findAudioBackend(std::string_view name) {
  for (const AudioBackend& backend : audioBackends()) {
    if (backend.name == name) return &backend;
  }
  return nullptr;
}

std::string audioSettingValues(std::string_view separator, std::string_view lastSeparator) {
  std::vector<std::string> values;
  for (const AudioBackend& backend : audioBackends()) {
    // A row can give two values, one or none: alsa gives "alsa" and "alsa:DEVICE", null only its
    // name, wav only "wav:PATH".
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
    // Takes the address of the table's row, not of a copy; null and wav keep order 0 and stay out.
    if (backend.automaticOrder > 0) tried.push_back(&backend);
  }
  // Puts pulse (1) before alsa (2) although the table lists alsa first; rows of equal order would
  // keep their table order.
  std::stable_sort(tried.begin(), tried.end(),
                   [](const AudioBackend* a, const AudioBackend* b) { return a->automaticOrder < b->automaticOrder; });
  return tried;
}

std::string automaticAudioHelp() {
  std::string out;
  for (const AudioBackend* backend : automaticAudioBackends()) {
    if (!out.empty()) out += ", else ";
    out += backend->automaticHelp;
  }
  return out;
}

}  // namespace vorna
