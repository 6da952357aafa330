#pragma once
// The program's environment settings, read once at start, before the
// console is taken over:
//
//   VORNA_UNIT_US  duration of one counted wait step in microseconds;
//                  a plain decimal number from 0 to 1000000, fractions
//                  allowed ("0", "100", "2.5", ".5", "7."); default 100.
//                  Refused: an empty value, signs, blanks, exponent forms
//                  such as "1e3", hexadecimal, "inf"/"nan", and anything
//                  above one second per step.
//   VORNA_AUDIO    the audio output: a value of the backend table
//                  (platform/audio/audio_backends.h), such as "alsa" or
//                  "wav:PATH"; unset, the table's automatic choice
//                  (AutomaticAudioOutput).
//   VORNA_AUDIO_RECONNECT  how long a sound device that broke while
//                  playing is tried again, in seconds: a plain decimal
//                  number from 0 to 600; default 10; 0 never tries
//                  (ReconnectingAudioOutput).
//   VORNA_COLOUR   the colours sent to the terminal: "8" (its own
//                  palette), "256" (the 256-colour cube) or "24bit"
//                  (direct colour); unset, they are chosen from TERM and
//                  COLORTERM (colourModeFor).
//   VORNA_HISTORY  the practice history file: a path, or "on" for the
//                  default place (app/history_setting.h); unset, no
//                  history is written.
//   VORNA_TRAIN_TRIALS           trials of one `vorna --train` session,
//                                a whole number 1 to 1000; default 40.
//   VORNA_TRAIN_MINUTES          its minutes, a plain decimal number above
//                                0 up to 600; default 3. The session ends
//                                at whichever comes first.
//   VORNA_TRAIN_MASTERY_PERCENT  a note is mastered with at least this
//                                percentage of its last 20 trials right,
//                                a plain decimal number 50 to 100; 90.
//   VORNA_TRAIN_MASTERY_SECONDS  ... and the median time of those right
//                                answers at most this, a plain decimal
//                                number above 0 up to 60; default 2.
//   VORNA_TIMBRE   the timbre of the tones: "square", "sine",
//                  "triangle", "sawtooth", "pluck", "piano" or "mix"
//                  (another of those six every note), or "gm:N", General
//                  MIDI program N (1 to 128) through FluidSynth; unset,
//                  the quiz plays the square and a training session mix.
//   VORNA_SOUNDFONT  the SoundFont gm:N plays; unset, the first found in
//                  the usual places (platform/sound_font.h).
//                  (another of those six every note); unset, the quiz
//                  plays the square and a training session mix.
//   VORNA_TEST_TRIALS  trials of one `vorna --test`, a whole number 1 to
//                      1000; default 24.
//   VORNA_TEST_NOTES   the notes tested: the first N of the teaching
//                      order, a whole number 2 to 12; default 12.
//   VORNA_TEST_OCTAVE  the one octave the test plays its notes at, a whole
//                      number 1 to 5; unset, each at one of the five.
//   VORNA_TEST_TIMBRE  the test's timbre, named as in VORNA_TIMBRE but not gm:N (which
//                      the test does not follow); default square.
//
// Nothing else configures the program.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/history_setting.h"
#include "console/colour_palette.h"
#include "platform/audio/audio_setting.h"
#include "platform/system/environment.h"
#include "tone/timbre.h"

namespace vorna {

inline constexpr double defaultUnitMicroseconds = 100.0;
inline constexpr double maxUnitMicroseconds = 1'000'000.0;

struct Settings {
  double unitMicroseconds = defaultUnitMicroseconds;
  AudioSetting audio;                      // the automatic choice
  double audioReconnectSeconds = 10.0;     // 0: a broken device stays broken
  std::optional<ColourMode> colour;        // forced; nullopt: chosen from the terminal
  std::optional<std::string> historyPath;  // none: no history is written
  // The user's state folder: no folder of the history below it may be a
  // symbolic link.
  std::optional<std::string> historyStateFolder;
  // The training mode's session and mastery bounds.
  int trainTrials = 40;
  double trainMinutes = 3.0;
  double trainMasteryPercent = 90.0;
  double trainMasterySeconds = 2.0;
  // Unset: the square for the quiz, mix for a training session.
  std::optional<Timbre> timbre;
  int gmProgram = 0;                     // with Timbre::gm: 1 .. 128
  std::optional<std::string> soundFont;  // VORNA_SOUNDFONT
  // The pitch test's run: its trials, the notes tested (the first of the
  // teaching order), the octave held out (unset: all five), its timbre.
  int testTrials = 24;
  int testNotes = 12;
  std::optional<int> testOctave;
  Timbre testTimbre = Timbre::square;
};

// The value of a plain decimal number 0 .. maxUnitMicroseconds, or
// nullopt for any other text.
std::optional<double> parseUnitMicroseconds(std::string_view text);

struct SettingsResult {
  std::optional<Settings> settings;
  // When settings is empty: one line for standard error, naming the
  // variable, the value found and what is allowed.
  std::string error;
};

SettingsResult readSettings(const EnvironmentLookup& environment);

// The usage line printed for arguments the program does not take.
std::string usageLine();

// One setting as --help and the manual page tell it.
struct SettingDescription {
  std::string_view name;     // the environment variable
  std::string_view values;   // what it may be set to
  std::string_view meaning;  // one line
};

// Every setting, in the order --help lists them.
std::span<const SettingDescription> settingDescriptions();

}  // namespace vorna
