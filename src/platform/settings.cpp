/*
 * Turns environment variables into one Settings value and holds the texts that describe them.
 * readSettings asks for each variable through the lookup it is given, for which processEnvironment
 * supplies the real one. An unset variable leaves its default or is passed on as unset; the first
 * refused value ends the reading with its error, so a caller gets either all the settings or one
 * message.
 */
#include "platform/settings.h"

#include <array>
#include <cstdlib>

#include "platform/audio_backends.h"

namespace vorna {

std::optional<double> parseUnitMicroseconds(std::string_view text) {
  // digits [ "." digits ], at least one digit in all.
  std::size_t digits = 0;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // An empty text or a lone "." gets this far; "2.5" counts two digits, while "-1", "1e3" and
  // "1.2.3" have been refused above.
  if (digits == 0) return std::nullopt;
  // The grammar above is a subset of what strtod reads, and strtod rounds
  // correctly; a C locale is in force (the program only reads the user's
  // LC_CTYPE codeset and puts its own back).
  std::string copy(text);
  double value = std::strtod(copy.c_str(), nullptr);
  // A number too large for a double comes back as infinity and is refused here too.
  if (!(value <= maxUnitMicroseconds)) return std::nullopt;
  return value;
}

EnvironmentLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied, since a later change to the environment may overwrite what getenv returned.
    return std::string(value);
  };
}

SettingsResult readSettings(const EnvironmentLookup& environment) {
  Settings settings;
  if (std::optional<std::string> unit = environment("VORNA_UNIT_US")) {
    // Set but empty is not unset: it has no digits and is refused.
    std::optional<double> value = parseUnitMicroseconds(*unit);
    if (!value) {
      return {std::nullopt, "vorna: VORNA_UNIT_US=\"" + *unit +
                                "\" is not allowed: give the duration of one wait step in microseconds as a "
                                "plain decimal number from 0 to 1000000, such as 100 (the default) or 2.5"};
    }
    settings.unitMicroseconds = *value;
  }
  std::optional<std::string> audio = environment("VORNA_AUDIO");
  // The view points into audio, which therefore has to live through this call.
  AudioSettingResult parsed = parseAudioSetting(audio ? std::optional<std::string_view>(*audio) : std::nullopt);
  if (!parsed.setting) return {std::nullopt, parsed.error};
  settings.audio = *parsed.setting;
  if (std::optional<std::string> colour = environment("VORNA_COLOUR")) {
    settings.colour = parseColourMode(*colour);
    // Empty here can only mean that a value was given and not recognised; an unset variable skips
    // this block.
    if (!settings.colour) {
      return {std::nullopt, "vorna: VORNA_COLOUR=\"" + *colour +
                                "\" is not allowed: give 8 (the terminal's own palette), 256 or 24bit"};
    }
  }
  HistorySettingResult history =
      parseHistorySetting(environment("VORNA_HISTORY"), environment("XDG_STATE_HOME"), environment("HOME"));
  if (!history.ok) return {std::nullopt, history.error};
  settings.historyPath = history.path;
  settings.historyStateFolder = history.stateFolder;
  return {settings, ""};
}

std::string usageLine() {
  return "usage: vorna [--progress [--plain] [--tsv] | --help | --version] "
         "(settings: VORNA_UNIT_US=MICROSECONDS, VORNA_AUDIO=" +
         audioSettingValues("|", "|") + ", VORNA_COLOUR=8|256|24bit, VORNA_HISTORY=PATH|on)";
}

// The span views statics built at the first call, so it stays valid after the return.
std::span<const SettingDescription> settingDescriptions() {
  // The sound backends' values and the automatic choice come from their table.
  static const std::string audioValues = audioSettingValues("|", "|");
  static const std::string audioMeaning = "where the tones go; unset: " + automaticAudioHelp();
  // clang-format off
  static const std::array settings{
      SettingDescription{"VORNA_UNIT_US", "MICROSECONDS",
                         "the quiz's wait step, 0 to 1000000 (default 100; 0: instant waits)"},
      SettingDescription{"VORNA_AUDIO", audioValues, audioMeaning},
      SettingDescription{"VORNA_COLOUR", "8|256|24bit",
                         "the terminal's colours; by default chosen from TERM and COLORTERM"},
      SettingDescription{"VORNA_HISTORY", "PATH|on",
                         "keep a practice history in the file (on: ~/.local/state/vorna/)"},
  };
  // clang-format on
  return settings;
}

}  // namespace vorna
