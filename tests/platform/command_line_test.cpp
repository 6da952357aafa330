#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"
#include "support/source_tree.h"

namespace vorna {
namespace {

// The quiz's and the progress report's arguments are tested with the
// history setting; these are the help's and the version's.
TEST(CommandLine, HelpOrVersionOnlyAlone) {
  using Mode = CommandLine::Mode;
  struct Case {
    std::vector<std::string> arguments;
    std::optional<Mode> mode;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {{"--help"}, Mode::help},
      {{"--version"}, Mode::version},
      {{"--train"}, Mode::train},
      {{"--train", "--progress"}, std::nullopt},
      {{"--train", "--plain"}, std::nullopt},
      {{"--train", "--train"}, std::nullopt},
      {{"--test"}, Mode::test},
      {{"--test", "--train"}, std::nullopt},
      {{"--test", "--tsv"}, std::nullopt},
      {{"--help", "--version"}, std::nullopt},
      {{"--version", "x"}, std::nullopt},
      {{"--progress", "--help"}, std::nullopt},
      {{"--help", "--plain"}, std::nullopt},
      {{"-h"}, std::nullopt},
      {{"--HELP"}, std::nullopt},
      {{"--help="}, std::nullopt},
      {{"--vers"}, std::nullopt},
      {{""}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.arguments) {
      label += '[';
      label += a;
      label += ']';
    }
    const std::optional<CommandLine> line = parseCommandLine(c.arguments);
    ASSERT_EQ(line.has_value(), c.mode.has_value()) << label;
    if (line) {
      EXPECT_EQ(line->mode, *c.mode) << label;
    }
  }
}

TEST(CommandLine, HelpFitsAnEightyColumnTerminal) {
  std::istringstream lines(helpText());
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    EXPECT_LE(line.size(), 79u) << "line " << number << ": " << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << number;
  }
  EXPECT_GT(number, 10);
}

using test::readSourceFile;

// The help lists the settings from settingDescriptions(); the README and
// the manual page must describe each of them too.
TEST(CommandLine, EverySettingIsInTheHelpTheReadmeAndTheManualPage) {
  const std::string help = helpText();
  const std::string readme = readSourceFile("README.md");
  const std::string manual = readSourceFile("docs/vorna.1.in");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  for (const SettingDescription& s : settingDescriptions()) {
    const std::string name(s.name);
    EXPECT_NE(help.find("  " + name + "="), std::string::npos) << name;
    EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name << " is not in README.md";
    EXPECT_NE(manual.find(".TP\n.B " + name + "\n"), std::string::npos) << name << " is not in docs/vorna.1.in";
  }
}

bool describedSetting(const std::string& name) {
  for (const SettingDescription& s : settingDescriptions()) {
    if (s.name == name) return true;
  }
  return false;
}

// Whatever the program reads from the environment under its own prefix
// must be in the table the help and the manual page are checked against:
// every variable readSettings asks for, and every literal "VORNA_..." in
// the sources (a getenv elsewhere, a name kept in a constant).
TEST(CommandLine, EveryVariableTheProgramReadsIsDescribed) {
  std::set<std::string> asked;
  const SettingsResult read = readSettings([&](const char* name) -> std::optional<std::string> {
    asked.insert(name);
    return std::nullopt;
  });
  ASSERT_TRUE(read.settings.has_value()) << read.error;
  ASSERT_FALSE(asked.empty());
  for (const std::string& name : asked) {
    if (name.rfind("VORNA_", 0) != 0) continue;  // HOME, XDG_STATE_HOME: the system's own
    EXPECT_TRUE(describedSetting(name)) << "readSettings reads " << name << ", which settingDescriptions() lacks";
  }

  const std::regex literal(R"re("(VORNA_[A-Z0-9_]+)")re");
  const std::filesystem::path src = test::sourceDirectory() / "src";
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string relative = entry.path().lexically_relative(test::sourceDirectory()).generic_string();
    const std::string text = readSourceFile(relative);
    for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
      const std::string name = (*m)[1];
      found.insert(name);
      EXPECT_TRUE(describedSetting(name)) << relative << " names the variable " << name
                                          << ", which settingDescriptions() (the help, the manual page) lacks";
    }
  }
  // The table's own names are literals in the sources: the scan saw them.
  for (const SettingDescription& s : settingDescriptions()) {
    EXPECT_TRUE(found.count(std::string(s.name))) << s.name;
  }
}

}  // namespace
}  // namespace vorna
