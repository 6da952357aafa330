#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"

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

std::string readSourceFile(const std::string& relative) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/" + relative);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The help lists the settings from the same table as the program reads;
// the README and the manual page must describe each of them too.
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

}  // namespace
}  // namespace vorna
