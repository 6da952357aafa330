/*
 * Checks two decisions made from the way a program ended: whether a closing prompt is shown, and
 * which exit status is returned. The prompt also depends on the two standard streams, the status
 * on the ending alone.
 */
#include "runtime/program_ending.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorna {
namespace {

TEST(ProgramEnding, ClosingPromptAndExitStatus) {
  struct Case {
    const char* name;
    ProgramEnding ending;
    bool stdinIsConsole, stdoutIsConsole;
    bool prompt;
    int status;
  };
  // Only a break or an error report prompts, and only with both streams at the console;
  // redirecting either one suppresses it. The status is 0 even after an error report, and 255 for
  // a low-level fault, redirected or not.
  const std::vector<Case> cases = {
      {"normal end at the console", ProgramEnding::normal, true, true, false, 0},
      {"break at the console", ProgramEnding::breakKey, true, true, true, 0},
      {"error report at the console", ProgramEnding::errorReport, true, true, true, 0},
      {"error report, standard output redirected", ProgramEnding::errorReport, true, false, false, 0},
      {"break, standard input redirected", ProgramEnding::breakKey, false, true, false, 0},
      {"error report, both redirected", ProgramEnding::errorReport, false, false, false, 0},
      {"start-up failure at the console", ProgramEnding::startupFailure, true, true, false, 0},
      {"low-level fault at the console", ProgramEnding::lowLevel, true, true, false, 255},
      {"low-level fault, redirected", ProgramEnding::lowLevel, false, false, false, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(showsClosingPrompt(c.ending, c.stdinIsConsole, c.stdoutIsConsole), c.prompt) << c.name;
    EXPECT_EQ(exitStatusOf(c.ending), c.status) << c.name;
  }
}

}  // namespace
}  // namespace vorna
