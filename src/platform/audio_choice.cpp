/*
 * Judges an audio setting by its spelling alone; no device or path is opened.
 */
#include "platform/audio_choice.h"

namespace vorna {

std::optional<std::string> audioChoiceError(std::string_view text) {
  auto startsWith = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  if (text == "alsa" || text == "null") return std::nullopt;
  // A bare "alsa:" has size 5 and falls through to the error.
  if (startsWith("alsa:") && text.size() > 5) return std::nullopt;
  if (startsWith("wav:") && text.size() > 4) return std::nullopt;
  return std::string("use alsa, alsa:DEVICE, null or wav:PATH");
}

}  // namespace vorna
