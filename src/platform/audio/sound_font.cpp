/*
 * Picks a SoundFont by trying to open files in order of preference. usualSoundFontPaths() lists
 * fixed names first and then what a folder holds, and findSoundFont() returns the first that
 * readableFile() accepts. A named file replaces the list altogether: if it cannot be read, the
 * search ends in an error without a fallback.
 */
#include "platform/audio/sound_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace vorna {
namespace {

bool readableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  // A folder can be opened for reading too, so the type is checked on the open descriptor.
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  return regular;
}

}  // namespace

std::vector<std::string> usualSoundFontPaths() {
  std::vector<std::string> paths = {
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/MuseScore_General.sf2",
      "/usr/share/sounds/sf2/MuseScore_General_Lite.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
      "/usr/share/sounds/sf2/default-GM.sf2",
  };
  std::vector<std::string> others;
  // With an error code, a missing folder gives an empty loop instead of an exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/soundfonts", error)) {
    if (entry.path().extension() == ".sf2") others.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting makes the choice repeatable.
  std::sort(others.begin(), others.end());
  paths.insert(paths.end(), others.begin(), others.end());
  return paths;
}

SoundFontResult findSoundFont(const std::optional<std::string>& named, const std::vector<std::string>& candidates) {
  if (named) {
    if (readableFile(*named)) return {*named, ""};
    return {std::nullopt, "VORNA_SOUNDFONT=\"" + *named + "\" is not a readable SoundFont file"};
  }
  for (const std::string& path : candidates) {
    if (readableFile(path)) return {path, ""};
  }
  return {std::nullopt,
          "no General MIDI SoundFont was found in /usr/share/sounds/sf2/ or /usr/share/soundfonts/ (install "
          "timgm6mb-soundfont, fluid-soundfont-gm or musescore-general-soundfont-small, or name one in "
          "VORNA_SOUNDFONT)"};
}

}  // namespace vorna
