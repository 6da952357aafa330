/*
 * Turns the environment variables into one Settings value or one error line, and builds the texts
 * that describe those variables. readSettings asks the lookup for one variable after another and
 * returns at the first refused value, so a later mistake stays unreported until the earlier one is
 * corrected, and a half-filled Settings never reaches the caller. Unset variables leave the
 * defaults of Settings in place. Plain numbers share one grammar, parseUnitMicroseconds, and
 * readTrainingNumber adds a range and a whole-number rule to it. usageLine and settingDescriptions
 * both take the audio values from audioSettingValues, while their other texts are written out by
 * hand.
 */
#include "app/settings.h"

#include <array>
#include <cstdlib>

#include "platform/audio/audio_backends.h"

namespace vorna {

// Checks the whole text first and converts it only then, because strtod alone would also accept
// signs, leading blanks, exponents and hexadecimal. ".5" and "7." pass; "1e3" stops at the e.
std::optional<double> parseUnitMicroseconds(std::string_view text) {
  // digits [ "." digits ], at least one digit in all.
  std::size_t digits = 0;
  // Set by the first point, so a second one, as in "1.2.3", falls through to the refusal.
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
  // Refuses the empty text and a lone ".", which the loop lets through.
  if (digits == 0) return std::nullopt;
  // The grammar above is a subset of what strtod reads, and strtod rounds
  // correctly; a C locale is in force (the program only reads the user's
  // LC_CTYPE codeset and puts its own back).
  std::string copy(text);
  // strtod needs a terminating zero, which a string_view does not promise; hence the copy.
  double value = std::strtod(copy.c_str(), nullptr);
  // Only the upper bound needs a test, since no sign gets this far. A digit string too long for a
  // double becomes infinity and is refused here too.
  if (!(value <= maxUnitMicroseconds)) return std::nullopt;
  return value;
}

namespace {

// A training setting (and the sound's reconnection): a plain decimal number (the grammar of
// VORNA_UNIT_US) within [low, high], above low when lowExcluded; a whole
// number when whole.
struct TrainingNumber {
  const char* name;
  double low;
  double high;
  bool lowExcluded;
  bool whole;
  const char* allowed;  // for the error text
};

// Returns the error text, so nullopt means success, including the case of an unset variable.
// target is written only after every check has passed; otherwise it keeps the default the caller
// put there.
std::optional<std::string> readTrainingNumber(const EnvironmentLookup& environment, const TrainingNumber& rule,
                                              double& target) {
  std::optional<std::string> text = environment(rule.name);
  if (!text) return std::nullopt;
  // The parser's own ceiling of maxUnitMicroseconds applies before the rule's range, so a rule
  // with a higher bound than that would not be reachable.
  std::optional<double> value = parseUnitMicroseconds(*text);
  // Wholeness is judged by the text and not by the value: "40." and "40.0" are refused although
  // both equal 40.
  if (value && rule.whole && text->find('.') != std::string::npos) value.reset();
  // With low 0, lowExcluded decides about "0" itself: VORNA_TRAIN_MINUTES refuses it,
  // VORNA_AUDIO_RECONNECT takes it as never.
  if (value && (*value > rule.high || *value < rule.low || (rule.lowExcluded && *value == rule.low))) value.reset();
  if (!value) return std::string("vorna: ") + rule.name + "=\"" + *text + "\" is not allowed: give " + rule.allowed;
  target = *value;
  return std::nullopt;
}

}  // namespace

namespace {

// "gm:N" with N a whole number 1 to 128 written without sign or blanks.
std::optional<int> parseGmProgram(std::string_view text) {
  constexpr std::string_view prefix = "gm:";
  // substr cuts the length to what is there, so a text shorter than the prefix simply compares
  // unequal.
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view digits = text.substr(prefix.size());
  // Three digits at most keep the sum below 1000, so it cannot overflow. The test for a leading
  // zero refuses "gm:0" as well as "gm:07".
  if (digits.empty() || digits.size() > 3 || digits.front() == '0') return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "gm:128" value runs 1, 12, 128.
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 128) return std::nullopt;
  return value;
}

}  // namespace

// The order of the blocks is the order in which errors are reported. In a result without settings,
// error holds the line to print.
SettingsResult readSettings(const EnvironmentLookup& environment) {
  Settings settings;
  if (std::optional<std::string> unit = environment("VORNA_UNIT_US")) {
    std::optional<double> value = parseUnitMicroseconds(*unit);
    if (!value) {
      return {std::nullopt, "vorna: VORNA_UNIT_US=\"" + *unit +
                                "\" is not allowed: give the duration of one wait step in microseconds as a "
                                "plain decimal number from 0 to 1000000, such as 100 (the default) or 2.5"};
    }
    settings.unitMicroseconds = *value;
  }
  std::optional<std::string> audio = environment("VORNA_AUDIO");
  // Called even when the variable is unset, since the automatic choice is also made by the parser.
  // The view points into audio, which therefore has to stay alive during the call.
  AudioSettingResult parsed = parseAudioSetting(audio ? std::optional<std::string_view>(*audio) : std::nullopt);
  if (!parsed.setting) return {std::nullopt, parsed.error};
  settings.audio = *parsed.setting;
  if (std::optional<std::string> error = readTrainingNumber(
          environment,
          {"VORNA_AUDIO_RECONNECT", 0, 600, false, false,
           "the seconds a sound device that broke is tried again, 0 (never) to 600, such as 10 (the default)"},
          settings.audioReconnectSeconds)) {
    return {std::nullopt, *error};
  }
  if (std::optional<std::string> colour = environment("VORNA_COLOUR")) {
    settings.colour = parseColourMode(*colour);
    // In Settings an empty colour means chosen from the terminal, so a refused text must end here
    // or it would pass for an unset variable.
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
  // readTrainingNumber writes doubles, so the int settings go through local doubles that start at
  // their defaults. testOctave starts at 0, outside its range of 1 to 5, to mark an unset
  // variable.
  double trials = settings.trainTrials;
  double testTrials = settings.testTrials, testNotes = settings.testNotes, testOctave = 0;
  // Each row pairs a rule with the place its value goes to. The pointers lead into settings and
  // the locals above, so the table must not outlive this call. A new int setting needs a local
  // here and a cast after the loop.
  const std::pair<TrainingNumber, double*> training[] = {
      {{"VORNA_TRAIN_TRIALS", 1, 1000, false, true,
        "a whole number of trials from 1 to 1000, such as 40 (the default)"},
       &trials},
      {{"VORNA_TRAIN_MINUTES", 0, 600, true, false,
        "the minutes of a session, above 0 up to 600, such as 3 (the default)"},
       &settings.trainMinutes},
      {{"VORNA_TRAIN_MASTERY_PERCENT", 50, 100, false, false,
        "the percentage right that masters a note, 50 to 100, such as 90 (the default)"},
       &settings.trainMasteryPercent},
      {{"VORNA_TRAIN_MASTERY_SECONDS", 0, 60, true, false,
        "the median seconds that master a note, above 0 up to 60, such as 2 (the default)"},
       &settings.trainMasterySeconds},
      {{"VORNA_TEST_TRIALS", 1, 1000, false, true, "a whole number of trials from 1 to 1000, such as 24 (the default)"},
       &testTrials},
      {{"VORNA_TEST_NOTES", 2, 12, false, true,
        "a whole number of notes from 2 to 12 (the first of the teaching order), such as 12 (the default)"},
       &testNotes},
      {{"VORNA_TEST_OCTAVE", 1, 5, false, true, "a whole number of an octave from 1 to 5, such as 3"}, &testOctave},
  };
  for (const auto& [rule, target] : training)
    if (std::optional<std::string> error = readTrainingNumber(environment, rule, *target))
      return {std::nullopt, *error};
  // The casts lose nothing: the whole rule has refused fractions, and the ranges end at 1000 or
  // below.
  settings.trainTrials = static_cast<int>(trials);
  settings.testTrials = static_cast<int>(testTrials);
  settings.testNotes = static_cast<int>(testNotes);
  if (testOctave != 0) settings.testOctave = static_cast<int>(testOctave);
  if (std::optional<std::string> timbre = environment("VORNA_TIMBRE")) {
    std::optional<Timbre> parsed = parseTimbre(*timbre);
    // The gm:N form is tried whatever parseTimbre said and wins when it matches. gmProgram is set
    // only together with Timbre::gm; a text neither parser accepts is refused below.
    if (std::optional<int> program = parseGmProgram(*timbre)) {
      parsed = Timbre::gm;
      settings.gmProgram = *program;
    }
    if (!parsed) {
      return {std::nullopt, "vorna: VORNA_TIMBRE=\"" + *timbre +
                                "\" is not a timbre; use square (the default), sine, triangle, sawtooth, pluck, "
                                "piano, mix or gm:N (General MIDI program N, 1 to 128)"};
    }
    settings.timbre = *parsed;
  }
  // Stored as given; no check of the path is made here.
  settings.soundFont = environment("VORNA_SOUNDFONT");
  if (std::optional<std::string> timbre = environment("VORNA_TEST_TIMBRE")) {
    // parseGmProgram is not tried for the test, as Settings has no program number to go with
    // testTimbre.
    std::optional<Timbre> parsed = parseTimbre(*timbre);
    if (!parsed) {
      return {std::nullopt, "vorna: VORNA_TEST_TIMBRE=\"" + *timbre +
                                "\" is not a timbre; use square (the default), sine, triangle, sawtooth, pluck, "
                                "piano or mix"};
    }
    settings.testTimbre = *parsed;
  }
  return {settings, ""};
}

// The values of VORNA_AUDIO are computed, so this line follows the backend table by itself; a
// change to another setting has to be made here and in settingDescriptions.
std::string usageLine() {
  return "usage: vorna [--train | --test | --progress [--plain] [--tsv] | --help | --version] "
         "(settings: VORNA_UNIT_US=MICROSECONDS, VORNA_AUDIO=" +
         audioSettingValues("|", "|") +
         ", VORNA_AUDIO_RECONNECT=SECONDS, VORNA_COLOUR=8|256|24bit, VORNA_HISTORY=PATH|on, "
         "VORNA_TRAIN_TRIALS=N, VORNA_TRAIN_MINUTES=M, VORNA_TRAIN_MASTERY_PERCENT=P, VORNA_TRAIN_MASTERY_SECONDS=S, "
         "VORNA_TIMBRE=square|sine|triangle|sawtooth|pluck|piano|mix|gm:N, VORNA_SOUNDFONT=PATH, VORNA_TEST_TRIALS=N, "
         "VORNA_TEST_NOTES=N, VORNA_TEST_OCTAVE=1..5, VORNA_TEST_TIMBRE=TIMBRE)";
}

// The span and the views in it point to static storage, built at the first call, so callers may
// keep them until the program's statics are destroyed.
std::span<const SettingDescription> settingDescriptions() {
  // The sound backends' values and the automatic choice come from their table.
  static const std::string audioValues = audioSettingValues("|", "|");
  // SettingDescription holds only views, so these joined strings must be static too and be
  // initialised before the array that refers to them. A temporary in their place would leave the
  // views dangling.
  static const std::string audioMeaning = "where the tones go; unset: " + automaticAudioHelp();
  // clang-format off
  static const std::array settings{
      SettingDescription{"VORNA_UNIT_US", "MICROSECONDS",
                         "the quiz's wait step, 0 to 1000000 (default 100; 0: instant waits)"},
      SettingDescription{"VORNA_AUDIO", audioValues, audioMeaning},
      SettingDescription{"VORNA_AUDIO_RECONNECT", "SECONDS",
                         "how long a sound device that broke is tried again (default 10; 0: never)"},
      SettingDescription{"VORNA_COLOUR", "8|256|24bit",
                         "the terminal's colours; by default chosen from TERM and COLORTERM"},
      SettingDescription{"VORNA_HISTORY", "PATH|on",
                         "keep a practice history in the file (on: ~/.local/state/vorna/)"},
      SettingDescription{"VORNA_TRAIN_TRIALS", "N",
                         "--train: trials of a session, 1 to 1000 (default 40)"},
      SettingDescription{"VORNA_TRAIN_MINUTES", "M",
                         "--train: minutes of a session, up to 600 (default 3; first limit ends it)"},
      SettingDescription{"VORNA_TRAIN_MASTERY_PERCENT", "P",
                         "--train: a note is mastered with P % of its last 20 right (default 90)"},
      SettingDescription{"VORNA_TRAIN_MASTERY_SECONDS", "S",
                         "--train: ... and their median time at most S seconds (default 2)"},
      SettingDescription{"VORNA_TIMBRE", "square|sine|triangle|sawtooth|pluck|piano|mix|gm:N",
                         "the tones' timbre (default square, --train mix: another each note)"},
      SettingDescription{"VORNA_SOUNDFONT", "PATH",
                         "gm:N: the SoundFont (default: found in /usr/share/sounds/sf2/)"},
      SettingDescription{"VORNA_TEST_TRIALS", "N",
                         "--test: trials of a test, 1 to 1000 (default 24)"},
      SettingDescription{"VORNA_TEST_NOTES", "N",
                         "--test: the first N notes of the teaching order, 2 to 12 (default 12)"},
      SettingDescription{"VORNA_TEST_OCTAVE", "1..5",
                         "--test: every note at this octave (default: any of the five)"},
      SettingDescription{"VORNA_TEST_TIMBRE", "square|sine|triangle|sawtooth|pluck|piano|mix",
                         "--test: its timbre (default square; VORNA_TIMBRE is not used)"},
  };
  // clang-format on
  return settings;
}

}  // namespace vorna
