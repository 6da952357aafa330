/*
 * Checks the table of audio backends against the places that must agree with it: the setting
 * parser, the help text and the manual page's source. One test walks the table itself, so a new
 * row is checked without a change here; the other pins the automatic choice's order and wording.
 */
#include "platform/audio_backends.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/audio_setting.h"
#include "platform/command_line.h"
#include "support/source_tree.h"

namespace vorna {
namespace {

// Each backend's forms are values of VORNA_AUDIO, in the help and on the
// manual page, and each one the parser takes makes that backend's output.
TEST(AudioBackends, EveryFormIsTakenAndDocumented) {
  const std::string help = helpText();
  const std::string manual = test::readSourceFile("docs/vorna.1.in");
  ASSERT_FALSE(manual.empty());
  std::set<std::string_view> names;
  for (const AudioBackend& backend : audioBackends()) {
    SCOPED_TRACE(std::string(backend.name));
    EXPECT_TRUE(names.insert(backend.name).second) << "two rows of one name";
    ASSERT_NE(backend.make, nullptr);
    EXPECT_TRUE(backend.bare || !backend.targetWord.empty()) << "a backend no value names";
    // Not an either-or with the target form below: a row may offer both, and then both are
    // checked.
    if (backend.bare) {
      const auto parsed = parseAudioSetting(backend.name);
      ASSERT_TRUE(parsed.setting.has_value()) << parsed.error;
      EXPECT_EQ(parsed.setting->backend, backend.name);
      EXPECT_EQ(parsed.setting->target, backend.bareTarget);
      // The line end in the pattern keeps a longer name that merely starts with this one from
      // matching.
      EXPECT_NE(manual.find(".B " + std::string(backend.name) + "\n"), std::string::npos) << "not on the manual page";
    }
    if (!backend.targetWord.empty()) {
      const std::string form = std::string(backend.name) + ":" + std::string(backend.targetWord);
      // The target word is only the documentation's placeholder; the parser gets an arbitrary
      // target, which must come back without name and colon.
      const auto parsed = parseAudioSetting(std::string(backend.name) + ":x");
      ASSERT_TRUE(parsed.setting.has_value()) << parsed.error;
      EXPECT_EQ(parsed.setting->backend, backend.name);
      EXPECT_EQ(parsed.setting->target, "x");
      EXPECT_FALSE(parseAudioSetting(std::string(backend.name) + ":").setting.has_value()) << "an empty target";
      EXPECT_NE(help.find(form), std::string::npos) << form << " is not in the help";
      // .BI sets its arguments alternately bold and italic and joins them, so the space after the
      // colon is not printed.
      EXPECT_NE(manual.find(".BI " + std::string(backend.name) + ": " + std::string(backend.targetWord) + "\n"),
                std::string::npos)
          << form << " is not on the manual page";
    }
    if (backend.automaticOrder > 0) {
      EXPECT_NE(help.find(backend.automaticHelp), std::string::npos) << "the automatic choice's help";
    }
  }
}

TEST(AudioBackends, TheAutomaticChoiceTriesPulseAudioThenAlsa) {
  std::vector<std::string_view> tried;
  for (const AudioBackend* backend : automaticAudioBackends()) tried.push_back(backend->name);
  // Compares order and count, so a backend joining the automatic choice fails here until it is
  // listed.
  EXPECT_EQ(tried, (std::vector<std::string_view>{"pulse", "alsa"}));
  EXPECT_EQ(automaticAudioHelp(), "PulseAudio if a server runs, else ALSA");
}

}  // namespace
}  // namespace vorna
