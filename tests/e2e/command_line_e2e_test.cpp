// The program's options run in a terminal: --help and --version write to
// standard output and end with status 0 without touching the terminal,
// whatever the settings; anything else is the usage line and status 2.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

struct ProgramRun {
  ExitResult exit;
  std::string output;
  bool modeKept = false;
};

// Runs the program with the arguments under sh, standard error (or with
// toStandardError, standard output) sent to /dev/null.
ProgramRun runWith(const std::string& arguments, bool toStandardError = false,
                   std::vector<std::string> environment = {}) {
  PtyTerminal::Options o;
  o.environment = std::move(environment);
  o.wrapper = {"sh", "-c",
               std::string("exec \"$0\" ") + arguments + (toStandardError ? " >/dev/null" : " 2>/dev/null")};
  PtyTerminal t(o);
  auto exit = t.waitExit(10s);
  EXPECT_TRUE(exit.has_value()) << arguments;
  return {exit.value_or(ExitResult{}), t.output(), sameMode(t.currentMode(), t.initialMode())};
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  struct Case {
    std::string arguments;
    std::vector<std::string> expected;  // texts the output holds
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"--help", {"vorna - absolute-pitch ear trainer", "vorna --version", "CTRL+C", "F12", "VORNA_AUDIO=",
                  "VORNA_UNIT_US="}},
      {"--version", {"vorna " VORNA_PROJECT_VERSION "\r\n"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A bad setting does not matter: the options never read the settings.
    ProgramRun run = runWith(c.arguments, false, {"VORNA_UNIT_US=bad"});
    EXPECT_TRUE(run.exit.exited) << c.arguments;
    EXPECT_EQ(run.exit.status, 0) << c.arguments;
    for (const std::string& text : c.expected) {
      EXPECT_NE(run.output.find(text), std::string::npos) << c.arguments << " lacks " << text << ":\n" << run.output;
    }
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << c.arguments << ": the terminal was touched";
    EXPECT_TRUE(run.modeKept) << c.arguments;
  }
}

TEST(CommandLine, AnyOtherArgumentsGiveTheUsageLineAndStatusTwo) {
  for (const std::string arguments : {"--fast", "--help --version", "--version x", "-h", "''"}) {
    ProgramRun run = runWith(arguments, true);
    EXPECT_TRUE(run.exit.exited) << arguments;
    EXPECT_EQ(run.exit.status, 2) << arguments;
    EXPECT_EQ(run.output.rfind("usage: vorna", 0), 0u) << arguments << ": " << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << arguments << ": the terminal was touched";
    EXPECT_TRUE(run.modeKept) << arguments;
  }
}

}  // namespace
}  // namespace vorna::test
