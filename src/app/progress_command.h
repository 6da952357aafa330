#pragma once
// `vorna --progress`: the progress report from the history file to
// standard output; warnings about the file on standard error.

#include "platform/command_line.h"
#include "platform/settings.h"

namespace vorna {

// The files are those the command line names (together, each quiz found
// in an earlier one counted once), else VORNA_HISTORY's, or the default
// place when it is unset.
// Returns the exit status: 0 with a report or the line that tells how to
// start a history; 1 when the file cannot be read or the report cannot be
// written (SIGPIPE must be ignored for a closed pipe to be the latter).
int runProgressReport(const CommandLine& line, const Settings& settings, const EnvironmentLookup& environment);

}  // namespace vorna
