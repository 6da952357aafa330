#pragma once
// The progress report as it is printed: Japanese text for the terminal, or
// the per-note table as TSV.

#include <optional>
#include <string>

#include "history/progress_report.h"
#include "runtime/terminal_encoding.h"

namespace vorna {

enum class TrendStyle {
  blocks,  // one of ▁▂▃▄▅▆▇ per quiz by sevenths of the rate, █ for 100 %, · where not asked
  digits,  // the rate's tens 0..9 (9 for 90 % and more), - where not asked
};

// The whole report in UTF-8, lines ending in "\n". Typed answers are
// shown with their control characters made visible (visibleText).
std::string progressText(const ProgressReport& report, TrendStyle trend);

// "note", then questions, right and rate over the last 7 days, the last 30
// days and in all; one line per note; a rate is empty when nothing was asked.
std::string progressTsv(const ProgressReport& report);

// The one line printed when there is no history yet, in the terminal's
// encoding. `path` is the file looked for (nullopt when no folder for it
// is known), shown with its own bytes; `settingGiven` tells whether
// VORNA_HISTORY is set.
std::string noHistoryText(const std::optional<std::string>& path, bool settingGiven, TerminalEncoding encoding);

}  // namespace vorna
