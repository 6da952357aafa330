#pragma once
// The program's arguments: none for the quiz; `--progress` for the
// progress report, with `--plain` (digits instead of block characters in
// the trend lines) and `--tsv` (the per-note table as TSV), in any order.

#include <optional>
#include <string>
#include <vector>

namespace vorna {

struct CommandLine {
  enum class Mode { quiz, progress };
  Mode mode = Mode::quiz;
  bool plain = false;
  bool tsv = false;
};

// nullopt for arguments the program does not take.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace vorna
