#pragma once
// The measured General MIDI programs of a SoundFont, kept between sessions
// so that mix need not measure them at start: for each program whether it
// passed (in tune and loudness-matched over the range) and, for those that
// did, every table note's fit (platform/audio/gm_instrument). The file
// belongs to one SoundFont and one FluidSynth: its key is the SoundFont's
// path, size and modification time and FluidSynth's version, and a file of
// another key counts as absent. It is written whole into a temporary file
// beside it and renamed over it (mode 0600); it is read only when it is a
// regular file of this user's, not through a symbolic link, and any fault
// in it makes it count as absent (the programs are then measured again).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/gm_instrument.h"

namespace vorna {

struct GmFitCacheKey {
  std::string soundFont;  // the path it was found at
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // since the epoch
  std::string fluidVersion;
  bool operator==(const GmFitCacheKey&) const = default;
};

// The key of the SoundFont at soundFontPath (nullopt when it cannot be
// looked at).
std::optional<GmFitCacheKey> gmFitCacheKey(const std::string& soundFontPath, const std::string& fluidVersion);

// The file from the values of XDG_CACHE_HOME (taken only when absolute)
// and HOME: $XDG_CACHE_HOME/vorna/gm-programs, else ~/.cache/vorna/...;
// nullopt when neither names a folder.
std::optional<std::string> gmFitCachePath(const std::optional<std::string>& xdgCacheHome,
                                          const std::optional<std::string>& home);

// One program as measured.
struct GmMeasuredProgram {
  int program = 0;
  bool passed = false;
  std::vector<GmInstrument::NoteFit> fits;  // kept only when it passed
};

struct GmFitCacheRead {
  enum class Status { absent, damaged, otherKey, found };
  Status status = Status::absent;
  std::vector<GmMeasuredProgram> programs;  // when found: every program measured, in order
};

GmFitCacheRead readGmFitCache(const std::string& path, const GmFitCacheKey& key);

// Writes the file (its folders made as needed, 0700); false when it could
// not be written (nothing is left behind then).
bool writeGmFitCache(const std::string& path, const GmFitCacheKey& key, const std::vector<GmMeasuredProgram>& programs);

// The file's text, and the programs of a text of that key (nullopt when
// the text is damaged or of another key: otherKey set for the latter).
std::string gmFitCacheText(const GmFitCacheKey& key, const std::vector<GmMeasuredProgram>& programs);
std::optional<std::vector<GmMeasuredProgram>> parseGmFitCache(std::string_view text, const GmFitCacheKey& key,
                                                              bool& otherKey);

}  // namespace vorna
