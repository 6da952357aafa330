#pragma once
// The General MIDI SoundFont the gm: timbre plays: the one VORNA_SOUNDFONT
// names, else the first found of Debian's (fluid-soundfont-gm,
// musescore-general-soundfont-small, timgm6mb-soundfont) in
// /usr/share/sounds/sf2/, then any .sf2 file in /usr/share/soundfonts/.

#include <optional>
#include <string>
#include <vector>

namespace vorna {

struct SoundFontResult {
  std::optional<std::string> path;
  std::string error;  // when path is empty: why, for the user
};

// The usual places, in the order they are tried.
std::vector<std::string> usualSoundFontPaths();

// named: VORNA_SOUNDFONT's value, which must be a readable regular file;
// without it, the first readable regular file of candidates.
SoundFontResult findSoundFont(const std::optional<std::string>& named,
                              const std::vector<std::string>& candidates = usualSoundFontPaths());

}  // namespace vorna
