/*
 * Derives the closing prompt and the exit status from the ending, without state; a reported
 * run-time error still exits with 0.
 */
#include "runtime/program_ending.h"

namespace vorna {

bool showsClosingPrompt(ProgramEnding ending, bool stdinIsConsole, bool stdoutIsConsole) {
  bool afterReport = ending == ProgramEnding::breakKey || ending == ProgramEnding::errorReport;
  return afterReport && stdinIsConsole && stdoutIsConsole;
}

int exitStatusOf(ProgramEnding ending) { return ending == ProgramEnding::lowLevel ? 255 : 0; }

}  // namespace vorna
