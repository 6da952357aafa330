/*
 * Checks by tables of cases how the VORNA_HISTORY value becomes a file path, and how the arguments
 * choose between the quiz and the progress report. The path rule is tried directly, with its three
 * inputs as optionals, and then through readSettings with a map in place of the environment, so no
 * test here depends on the variables of the process. The loops label their expectations with the
 * input, since a failure would not otherwise tell which row it came from.
 */
#include "platform/history_setting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/settings.h"

namespace vorna {
namespace {

TEST(HistorySetting, WhereTheHistoryIsKept) {
  using Text = std::optional<std::string>;
  struct Case {
    Text value, xdgStateHome, home;
    bool ok;
    Text path;
    const char* refusalNames;  // a part of the refusal
  };
  // Unset and empty differ: unset is accepted and gives no path, empty is refused. "on" builds a
  // path from the base directories, and the other accepted values are taken as they are, so
  // "notes/history.tsv" stays relative and is not joined to HOME. With "on", a state home of
  // "state" is relative, so HOME "/home/u" gives "/home/u/.local/state/vorna/history.tsv"; without
  // a usable HOME either, it is refused.
  const std::vector<Case> cases = {
      {std::nullopt, "/x/state", "/home/u", true, std::nullopt, ""},
      {"on", "/x/state", "/home/u", true, "/x/state/vorna/history.tsv", ""},
      // The base directory rules pass over an empty or relative XDG_STATE_HOME.
      {"on", "", "/home/u", true, "/home/u/.local/state/vorna/history.tsv", ""},
      {"on", "state", "/home/u", true, "/home/u/.local/state/vorna/history.tsv", ""},
      {"on", std::nullopt, "/home/u", true, "/home/u/.local/state/vorna/history.tsv", ""},
      {"on", std::nullopt, std::nullopt, false, std::nullopt, "HOME"},
      {"on", "relative", "", false, std::nullopt, "HOME"},
      {"/tmp/mine.tsv", std::nullopt, std::nullopt, true, "/tmp/mine.tsv", ""},
      {"notes/history.tsv", std::nullopt, "/home/u", true, "notes/history.tsv", ""},
      {"", "/x/state", "/home/u", false, std::nullopt, "VORNA_HISTORY=\"\""},
      {"/tmp/folder/", "/x/state", "/home/u", false, std::nullopt, "folder"},
  };
  for (const Case& c : cases) {
    const HistorySettingResult r = parseHistorySetting(c.value, c.xdgStateHome, c.home);
    // The quotes keep an empty value apart from an unset one in the failure output.
    const std::string label = c.value ? '"' + *c.value + '"' : "unset";
    EXPECT_EQ(r.ok, c.ok) << label;
    EXPECT_EQ(r.path, c.path) << label;
    if (!c.ok) {
      EXPECT_NE(r.error.find(c.refusalNames), std::string::npos) << label << ": " << r.error;
    }
  }
}

TEST(HistorySetting, ReadWithTheOtherSettings) {
  const auto environment = [](std::map<std::string, std::string> values) -> EnvironmentLookup {
    // The map is captured by copy, so the lookup stays valid after the argument is gone. A missing
    // name gives nullopt, not an empty string, because the history setting treats the two
    // differently.
    return [values](const char* name) -> std::optional<std::string> {
      auto it = values.find(name);
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  };
  const SettingsResult on = readSettings(environment({{"VORNA_HISTORY", "on"}, {"HOME", "/home/u"}}));
  ASSERT_TRUE(on.settings.has_value()) << on.error;
  EXPECT_EQ(on.settings->historyPath, "/home/u/.local/state/vorna/history.tsv");
  const SettingsResult unset = readSettings(environment({{"HOME", "/home/u"}}));
  ASSERT_TRUE(unset.settings.has_value());
  EXPECT_FALSE(unset.settings->historyPath.has_value());
  // A bad history value refuses the settings as a whole; it does not just leave the history off.
  const SettingsResult refused = readSettings(environment({{"VORNA_HISTORY", ""}}));
  EXPECT_FALSE(refused.settings.has_value());
  EXPECT_NE(refused.error.find("VORNA_HISTORY"), std::string::npos);
}

TEST(CommandLine, TheQuizOrTheProgressReport) {
  using Mode = CommandLine::Mode;
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
    Mode mode;
    bool plain, tsv;
  };
  // Options may come in either order, and --plain and --tsv may be combined, but both need
  // --progress. In the refused rows the mode and flags are never compared.
  const std::vector<Case> cases = {
      {{}, true, Mode::quiz, false, false},
      {{"--progress"}, true, Mode::progress, false, false},
      {{"--progress", "--plain"}, true, Mode::progress, true, false},
      {{"--tsv", "--progress"}, true, Mode::progress, false, true},
      {{"--progress", "--plain", "--tsv"}, true, Mode::progress, true, true},
      {{"--plain"}, false, Mode::quiz, false, false},
      {{"--tsv"}, false, Mode::quiz, false, false},
      {{"--progress", "-x"}, false, Mode::quiz, false, false},
      {{"history.tsv"}, false, Mode::quiz, false, false},
      {{"--fast"}, false, Mode::quiz, false, false},
      {{"-p"}, false, Mode::quiz, false, false},
  };
  for (const Case& c : cases) {
    const std::optional<CommandLine> line = parseCommandLine(c.arguments);
    std::string label;
    for (const std::string& a : c.arguments) label += a + " ";
    ASSERT_EQ(line.has_value(), c.accepted) << label;
    if (!line) continue;
    EXPECT_EQ(line->mode, c.mode) << label;
    EXPECT_EQ(line->plain, c.plain) << label;
    EXPECT_EQ(line->tsv, c.tsv) << label;
  }
  const std::optional<CommandLine> details = parseCommandLine({"--details", "--progress", "--plain"});
  ASSERT_TRUE(details.has_value());
  EXPECT_TRUE(details->details);
  EXPECT_TRUE(details->plain);
  EXPECT_FALSE(parseCommandLine({"--progress"})->details);
  EXPECT_FALSE(parseCommandLine({"--details"}).has_value()) << "only with --progress";
  // File names may stand before, between or after the options and keep their order. They too need
  // --progress: "history.tsv" alone is refused in the table above.
  const std::optional<CommandLine> files = parseCommandLine({"a.tsv", "--progress", "--tsv", "b/c.tsv"});
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(files->files, (std::vector<std::string>{"a.tsv", "b/c.tsv"}));
  EXPECT_TRUE(files->tsv);
}

}  // namespace
}  // namespace vorna
