#pragma once
// The program's arguments: none for the quiz; `--train` alone for the
// training mode; `--test` alone for the pitch test; `--progress` for the
// progress report, with `--plain` (digits instead of block characters in
// the trend lines), `--tsv` (the per-note table as TSV) and `--details`
// (all of the report, not only what fits 80 x 24), in any order, and the
// history files to report on (arguments that do not start with "-"), and
// `--svg FILE` (the chart written to FILE);
// `--help` or `--version` alone for the help or the name and version on
// standard output. The help's usage lines are the table `usages` in
// command_line.cpp.

#include <optional>
#include <string>
#include <vector>

namespace vorna {

struct CommandLine {
  enum class Mode { quiz, train, test, progress, help, version };
  Mode mode = Mode::quiz;
  bool plain = false;
  bool tsv = false;
  bool details = false;  // --details: the report's confusions and rates per octave too
  // --progress FILE...: these histories together instead of VORNA_HISTORY's.
  std::vector<std::string> files;
  std::optional<std::string> svg;  // --svg FILE: the chart written there
};

// nullopt for arguments the program does not take.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

// What --help prints: what the program is, how to answer and quit, the
// keys and the settings; ends with a line feed.
std::string helpText();

// What --version prints: "vorna" and the version, and a line feed.
std::string versionText();

}  // namespace vorna
