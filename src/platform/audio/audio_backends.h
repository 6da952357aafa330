#pragma once
// The sound backends, one row each: the name VORNA_AUDIO gives it, the
// forms it is set in, how it opens, whether the automatic choice tries it
// and in which order, and its words in the help. The setting's parser, its
// error texts, the help's list of values and the automatic choice are all
// read from this table, and a test checks the manual page against it. A
// backend is its own output file and one row here.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_output.h"

namespace vorna {

struct AudioBackend {
  // The value alone (when bare) and the prefix of NAME:TARGET.
  std::string_view name{};
  // The name alone is a value of its own, meaning the output at bareTarget.
  bool bare = false;
  std::string_view bareTarget{};
  // The word for TARGET in NAME:TARGET; empty when the backend takes none.
  std::string_view targetWord{};
  // The longest TARGET taken, in bytes (0: no limit), and what a TARGET is,
  // for the refusal of a longer one.
  std::size_t maxTargetBytes = 0;
  std::string_view targetNoun{};
  // Makes the output, not yet opened, at the target (bareTarget for the
  // name alone).
  std::unique_ptr<AudioOutput> (*make)(const std::string& target) = nullptr;
  // The automatic choice (VORNA_AUDIO unset) tries the backends with an
  // order above 0, lowest first, each at its bareTarget, and takes the
  // first that opens. automaticHelp is its part of the help's "unset: ..."
  // line.
  int automaticOrder = 0;
  std::string_view automaticHelp{};
  // For a backend the automatic choice tries: true when its failed open
  // is to end the choice there, with its error, instead of trying the next
  // backend. Null: never.
  bool (*endsAutomaticChoice)(const AudioOutput& failed) = nullptr;
  // A device that can be opened again after it broke while playing
  // (VORNA_AUDIO_RECONNECT); a file is not.
  bool reconnects = false;
};

// Every backend, in the order the help lists them.
std::span<const AudioBackend> audioBackends();

// The backend of that name, or null.
const AudioBackend* findAudioBackend(std::string_view name);

// The allowed values of VORNA_AUDIO joined by separator, the last by
// lastSeparator: "alsa|alsa:DEVICE|...|wav:PATH" for the help, "alsa,
// alsa:DEVICE, ... or wav:PATH" for an error.
std::string audioSettingValues(std::string_view separator, std::string_view lastSeparator);

// The backends the automatic choice tries, in its order.
std::vector<const AudioBackend*> automaticAudioBackends();

// What the automatic choice does, for the help: "PulseAudio if a server
// runs, else ALSA".
std::string automaticAudioHelp();

}  // namespace vorna
