#pragma once
// Checking the VORNA_AUDIO text at start-up, before the console is taken
// over.

#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// nullopt when the text names an audio output; otherwise what is allowed.
std::optional<std::string> audioChoiceError(std::string_view text);

}  // namespace vorna
