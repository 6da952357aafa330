/*
 * Drives the settings parser through an in-memory environment, so no result depends on the shell
 * that runs the tests. Each test puts a few variables into a map, wraps it as a lookup function
 * and hands that to readSettings. What comes back holds either settings or an error text, and the
 * checks read whichever side the case expects. Refusals matter as much as accepted values: the
 * error has to name the variable and, in most checks, quote its value. The number parser for the
 * unit is also tried directly, without a lookup.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/gcc_false_warnings.h"

namespace vorna {
namespace {

// An empty value marks text that must be refused. Comparing optionals checks presence and number
// together, so one table serves accepted and refused input alike.
struct UnitCase {
  const char* text;
  std::optional<double> value;
};

// The upper limit is inclusive: "1000000" is accepted and "1000000.5" refused. Zero is accepted
// too, as are leading zeros and a missing digit on one side of the point, but not on both. Blanks
// are not trimmed.
TEST(UnitSetting, PlainDecimalNumbersOnly) {
  const std::vector<UnitCase> cases = {
      {"0", 0.0},
      {"100", 100.0},
      {"2.5", 2.5},
      {".5", 0.5},
      {"7.", 7.0},
      {"000100", 100.0},
      {"1000000", 1'000'000.0},
      {"0.000001", 0.000001},
      {"", std::nullopt},
      {".", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"abc", std::nullopt},
      {"1e3", std::nullopt},  // exponent forms are refused: only plain decimals
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {" 100", std::nullopt},
      {"100 ", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1,5", std::nullopt},
      {"1000000.5", std::nullopt},  // more than one second per step
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    // The quotes in the message make a leading or trailing blank visible, as in " 100". The
    // comparison is exact, so "0.000001" must parse to the same double as the literal.
    EXPECT_EQ(parseUnitMicroseconds(c.text), c.value) << '"' << c.text << '"';
  }
}

// The lambda keeps its own copy of the map, so the lookup stays usable after the argument is gone.
// A missing name gives nullopt while a name set to "" gives an empty string. The tests depend on
// that difference: an unset VORNA_COLOUR is accepted, an empty one is refused.
EnvironmentLookup fakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ReadSettings, DefaultsWhenNothingIsSet) {
  SettingsResult result = readSettings(fakeEnvironment({}));
  // ASSERT rather than EXPECT, because the lines below dereference the optional and must not run
  // when it is empty.
  ASSERT_TRUE(result.settings.has_value()) << result.error;
  EXPECT_EQ(result.settings->unitMicroseconds, 100.0);
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the braces.
  EXPECT_EQ(result.settings->audio, (AudioSetting{"", ""}));
}

// Unset leaves the timbre empty instead of filling in a default, so a reader of the settings can
// tell "not chosen" from a chosen timbre.
TEST(ReadSettings, TimbreSettingNamesATimbreOrIsRefused) {
  EXPECT_FALSE(readSettings(fakeEnvironment({})).settings->timbre.has_value());
  for (const auto& [text, timbre] : std::vector<std::pair<std::string, Timbre>>{{"square", Timbre::square},
                                                                                {"sine", Timbre::sine},
                                                                                {"triangle", Timbre::triangle},
                                                                                {"sawtooth", Timbre::sawtooth},
                                                                                {"pluck", Timbre::pluck},
                                                                                {"piano", Timbre::piano},
                                                                                {"mix", Timbre::mix}}) {
    SettingsResult result = readSettings(fakeEnvironment({{"VORNA_TIMBRE", text}}));
    ASSERT_TRUE(result.settings.has_value()) << text << ": " << result.error;
    EXPECT_EQ(result.settings->timbre, timbre) << text;
  }
  // gm:N with N a General MIDI program number, 1 to 128.
  for (const auto& [text, program] :
       std::vector<std::pair<std::string, int>>{{"gm:1", 1}, {"gm:41", 41}, {"gm:128", 128}}) {
    SettingsResult result = readSettings(fakeEnvironment({{"VORNA_TIMBRE", text}}));
    ASSERT_TRUE(result.settings.has_value()) << text << ": " << result.error;
    // One variable fills two fields: "gm:41" must give Timbre::gm and the program 41. The number
    // is kept counted from 1 as written, not shifted to start at 0.
    EXPECT_EQ(result.settings->timbre, Timbre::gm) << text;
    EXPECT_EQ(result.settings->gmProgram, program) << text;
  }
  // The loop variable is a std::string so that the quoted text below can be joined with +. Names
  // match whole and case-sensitively, and 0 and 129 lie just outside the range. The program number
  // is stricter than the unit: "gm:01" is refused although "000100" is a valid unit.
  for (const std::string text : {"", "Sine", "saw", "gm", "gm:", "gm:0", "gm:129", "gm:01", "gm:+5", "gm: 5", "gm:5 ",
                                 "gm:1000", "GM:5", "square ", "mix,sine"}) {
    SettingsResult result = readSettings(fakeEnvironment({{"VORNA_TIMBRE", text}}));
    EXPECT_FALSE(result.settings.has_value()) << text;
    EXPECT_NE(result.error.find("VORNA_TIMBRE=\"" + text + "\""), std::string::npos) << result.error;
    // Besides quoting the bad value, the message must tell the user what would be accepted. One
    // plain name and the gm:N form stand for that list.
    EXPECT_NE(result.error.find("pluck"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("gm:N"), std::string::npos) << result.error;
  }
  EXPECT_FALSE(readSettings(fakeEnvironment({})).settings->soundFont.has_value());
  // The test creates no file at this path, so the setting is expected to come back as written.
  EXPECT_EQ(readSettings(fakeEnvironment({{"VORNA_SOUNDFONT", "/x/y.sf2"}})).settings->soundFont, "/x/y.sf2");
}

// The test's timbre is its own: VORNA_TIMBRE does not carry over, so that
// a timbre trained with can be held out.
TEST(ReadSettings, TestTimbreIsItsOwnSetting) {
  // Copied out of the result, which is a temporary and ends with this statement. The two variables
  // get different values so that a mix-up between them would show.
  const Settings both =
      *readSettings(fakeEnvironment({{"VORNA_TEST_TIMBRE", "piano"}, {"VORNA_TIMBRE", "sine"}})).settings;
  EXPECT_EQ(both.testTimbre, Timbre::piano);
  EXPECT_EQ(both.timbre, Timbre::sine);
  // Unlike the ordinary timbre, this one has a default: square, even when VORNA_TIMBRE says pluck.
  EXPECT_EQ(readSettings(fakeEnvironment({{"VORNA_TIMBRE", "pluck"}})).settings->testTimbre, Timbre::square);
  const SettingsResult refused = readSettings(fakeEnvironment({{"VORNA_TEST_TIMBRE", "organ"}}));
  EXPECT_FALSE(refused.settings.has_value());
  EXPECT_NE(refused.error.find("VORNA_TEST_TIMBRE=\"organ\""), std::string::npos) << refused.error;
}

TEST(ReadSettings, ColourSettingForcesAMode) {
  // An empty colour means that no mode is forced, which has to stay distinct from each of the
  // three modes.
  EXPECT_FALSE(readSettings(fakeEnvironment({})).settings->colour.has_value());
  for (const auto& [text, mode] : std::vector<std::pair<std::string, ColourMode>>{
           {"8", ColourMode::ansi8}, {"256", ColourMode::ansi256}, {"24bit", ColourMode::trueColour}}) {
    SettingsResult result = readSettings(fakeEnvironment({{"VORNA_COLOUR", text}}));
    ASSERT_TRUE(result.settings.has_value()) << text << ": " << result.error;
    EXPECT_EQ(result.settings->colour, mode) << text;
  }
}

// GCC 12 falsely reports the defaulted AudioSetting strings of the cases as maybe uninitialized at -O3.
VORNA_GCC_FALSE_WARNING_BEGIN("-Wmaybe-uninitialized")
TEST(ReadSettings, AcceptedAndRefusedValues) {
  // Accepted rows use unit and audio and leave messageNames empty. Refused rows use only
  // messageNames; their unit and audio are fillers that are not checked.
  struct Case {
    std::map<std::string, std::string> environment;
    bool accepted;
    double unit;
    AudioSetting audio;
    std::vector<std::string> messageNames;  // parts the refusal must name
  };
  // An audio value is split at its first colon only: "alsa:hw:0,0" gives "alsa" and "hw:0,0".
  // Without a colon, alsa gets the device "default" and pulse an empty one, whereas wav with
  // nothing after the colon is refused.
  const std::vector<Case> cases = {
      {{{"VORNA_UNIT_US", "2.5"}, {"VORNA_AUDIO", "null"}}, true, 2.5, {"null", ""}, {}},
      {{{"VORNA_AUDIO", "alsa:hw:0,0"}}, true, 100.0, {"alsa", "hw:0,0"}, {}},
      {{{"VORNA_AUDIO", "wav:/tmp/out.wav"}}, true, 100.0, {"wav", "/tmp/out.wav"}, {}},
      {{{"VORNA_AUDIO", "alsa"}}, true, 100.0, {"alsa", "default"}, {}},
      {{{"VORNA_AUDIO", "pulse"}}, true, 100.0, {"pulse", ""}, {}},
      {{{"VORNA_UNIT_US", "abc"}}, false, 0, {}, {"VORNA_UNIT_US", "\"abc\"", "microseconds", "decimal"}},
      {{{"VORNA_UNIT_US", ""}}, false, 0, {}, {"VORNA_UNIT_US", "\"\""}},
      {{{"VORNA_UNIT_US", "-1"}}, false, 0, {}, {"VORNA_UNIT_US", "\"-1\""}},
      // A bad unit is named even when the audio setting is bad too.
      {{{"VORNA_UNIT_US", "x"}, {"VORNA_AUDIO", "oss"}}, false, 0, {}, {"VORNA_UNIT_US"}},
      {{{"VORNA_AUDIO", "oss"}}, false, 0, {}, {"VORNA_AUDIO", "\"oss\"", "alsa", "pulse:SERVER", "null", "wav:PATH"}},
      {{{"VORNA_AUDIO", "wav:"}}, false, 0, {}, {"VORNA_AUDIO"}},
      {{{"VORNA_AUDIO", ""}}, false, 0, {}, {"VORNA_AUDIO"}},
      {{{"VORNA_COLOUR", "16"}}, false, 0, {}, {"VORNA_COLOUR", "\"16\"", "8", "256", "24bit"}},
      {{{"VORNA_COLOUR", ""}}, false, 0, {}, {"VORNA_COLOUR", "\"\""}},
  };
  for (const auto& c : cases) {
    SettingsResult result = readSettings(fakeEnvironment(c.environment));
    // Every row needs at least one variable, since begin() of an empty map must not be
    // dereferenced. The map is sorted by name, so a row with both variables is labelled by
    // VORNA_AUDIO.
    std::string label = c.environment.begin()->first + "=" + c.environment.begin()->second;
    ASSERT_EQ(result.settings.has_value(), c.accepted) << label << ": " << result.error;
    if (c.accepted) {
      EXPECT_EQ(result.settings->unitMicroseconds, c.unit) << label;
      EXPECT_EQ(result.settings->audio, c.audio) << label;
      // Success must leave no error text behind.
      EXPECT_TRUE(result.error.empty()) << label;
    } else {
      for (const auto& part : c.messageNames) {
        EXPECT_NE(result.error.find(part), std::string::npos)
            << label << ": \"" << part << "\" not in " << result.error;
      }
      EXPECT_EQ(result.error.find('\n'), std::string::npos) << "one line: " << result.error;
    }
  }
}
VORNA_GCC_FALSE_WARNING_END

TEST(ReadSettings, TrainingBounds) {
  // One read of an empty environment supplies all the defaults checked below.
  const Settings defaults = *readSettings(fakeEnvironment({})).settings;
  EXPECT_EQ(defaults.trainTrials, 40);
  EXPECT_EQ(defaults.trainMinutes, 3.0);
  EXPECT_EQ(defaults.trainMasteryPercent, 90.0);
  EXPECT_EQ(defaults.trainMasterySeconds, 2.0);
  EXPECT_EQ(defaults.testTrials, 24);
  EXPECT_EQ(defaults.testNotes, 12);
  EXPECT_FALSE(defaults.testOctave.has_value());
  EXPECT_EQ(defaults.testTimbre, Timbre::square);
  // There is no field for the expected number; for accepted rows it is worked out from the text
  // itself.
  struct Case {
    const char* name;
    const char* value;
    bool accepted;
  };
  // Rows sit on and just beyond the limits, for example 1 and 1000 against 0 and 1001 for trials,
  // or 2 and 12 against 1 and 13 for notes. Counts must be whole numbers in form as well as value,
  // so "24.0" is refused, while minutes, percent and seconds may have a fraction.
  const Case cases[] = {
      {"VORNA_TRAIN_TRIALS", "1", true},
      {"VORNA_TRAIN_TRIALS", "1000", true},
      {"VORNA_TRAIN_TRIALS", "0", false},
      {"VORNA_TRAIN_TRIALS", "1001", false},
      {"VORNA_TRAIN_TRIALS", "2.5", false},
      {"VORNA_TRAIN_TRIALS", "-3", false},
      {"VORNA_TRAIN_TRIALS", "", false},
      {"VORNA_TRAIN_MINUTES", "0.5", true},
      {"VORNA_TRAIN_MINUTES", "600", true},
      {"VORNA_TRAIN_MINUTES", "0", false},
      {"VORNA_TRAIN_MINUTES", "601", false},
      {"VORNA_TRAIN_MINUTES", "1e2", false},
      {"VORNA_TRAIN_MASTERY_PERCENT", "50", true},
      {"VORNA_TRAIN_MASTERY_PERCENT", "100", true},
      {"VORNA_TRAIN_MASTERY_PERCENT", "49.9", false},
      {"VORNA_TRAIN_MASTERY_PERCENT", "101", false},
      {"VORNA_TRAIN_MASTERY_SECONDS", "1.3", true},
      {"VORNA_TRAIN_MASTERY_SECONDS", "0", false},
      {"VORNA_TRAIN_MASTERY_SECONDS", "61", false},
      {"VORNA_TEST_TRIALS", "1", true},
      {"VORNA_TEST_TRIALS", "1000", true},
      {"VORNA_TEST_TRIALS", "0", false},
      {"VORNA_TEST_TRIALS", "24.0", false},
      {"VORNA_TEST_NOTES", "2", true},
      {"VORNA_TEST_NOTES", "12", true},
      {"VORNA_TEST_NOTES", "1", false},
      {"VORNA_TEST_NOTES", "13", false},
      {"VORNA_TEST_OCTAVE", "1", true},
      {"VORNA_TEST_OCTAVE", "5", true},
      {"VORNA_TEST_OCTAVE", "0", false},
      {"VORNA_TEST_OCTAVE", "6", false},
      {"VORNA_TEST_OCTAVE", "3.5", false},
      {"VORNA_TEST_OCTAVE", "", false},
  };
  for (const Case& c : cases) {
    // Only one variable is set per row, so a refusal can come from nothing else.
    const SettingsResult result = readSettings(fakeEnvironment({{c.name, c.value}}));
    const std::string label = std::string(c.name) + "=" + c.value;
    ASSERT_EQ(result.settings.has_value(), c.accepted) << label << ": " << result.error;
    if (!c.accepted) {
      EXPECT_NE(result.error.find(std::string(c.name) + "=\"" + c.value + "\""), std::string::npos) << result.error;
      // A refused row has no settings to read, and std::stod below would throw on its empty text.
      continue;
    }
    const Settings& s = *result.settings;
    const double value = std::stod(c.value);
    const std::string name = c.name;
    // Whole-number fields are converted to double so that one comparison fits all. The last branch
    // takes every name not listed before it, so a new variable in the table needs its own branch
    // here. An octave left unset reads as -1, which no accepted row contains, and so fails the
    // comparison.
    const double read = name == "VORNA_TRAIN_TRIALS"            ? s.trainTrials
                        : name == "VORNA_TRAIN_MINUTES"         ? s.trainMinutes
                        : name == "VORNA_TRAIN_MASTERY_PERCENT" ? s.trainMasteryPercent
                        : name == "VORNA_TRAIN_MASTERY_SECONDS" ? s.trainMasterySeconds
                        : name == "VORNA_TEST_TRIALS"           ? s.testTrials
                        : name == "VORNA_TEST_NOTES"            ? s.testNotes
                                                                : s.testOctave.value_or(-1);
    // Exact comparison: "1.3" must be read as the same double that std::stod gives.
    EXPECT_EQ(read, value) << label;
  }
}

}  // namespace
}  // namespace vorna
