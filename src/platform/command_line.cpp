/*
 * Folds the arguments into one CommandLine in any order, giving nullopt at the first unknown one.
 */
#include "platform/command_line.h"

namespace vorna {

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const std::string& a : arguments) {
    if (a == "--progress") line.mode = CommandLine::Mode::progress;
    else if (a == "--plain") line.plain = true;
    else if (a == "--tsv") line.tsv = true;
    else return std::nullopt;
  }
  // Checked after the loop, so --plain may come before --progress.
  if ((line.plain || line.tsv) && line.mode != CommandLine::Mode::progress) return std::nullopt;
  return line;
}

}  // namespace vorna
