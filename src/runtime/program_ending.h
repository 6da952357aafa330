#pragma once
// How the program ended, and what that means for the end sequence that
// every end shares: whether the closing prompt is shown, and the exit
// status.

namespace vorna {

enum class ProgramEnding {
  normal,          // endProgram (also the end of redirected input in a key poll)
  breakKey,        // a break taken by the line check: "*Break*" was written
  errorReport,     // a run-time error was reported
  startupFailure,  // a start-up failure, reported by its message alone
  lowLevel,        // a fault below everything else: the R6xxx form
};

// The closing prompt follows a break or an error report, and only when
// standard input and standard output are both the console.
bool showsClosingPrompt(ProgramEnding ending, bool stdinIsConsole, bool stdoutIsConsole);

// 255 after a low-level fault, 0 after every other end.
int exitStatusOf(ProgramEnding ending);

}  // namespace vorna
