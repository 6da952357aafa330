#pragma once
// The progress report as it is printed: Japanese text for the terminal, or
// the per-note table as TSV.

#include <optional>
#include <string>

#include "history/progress_report.h"
#include "runtime/terminal_encoding.h"

namespace vorna {

enum class TrendStyle {
  // One of ▁▂▃▄▅▆▇ per quiz, the rate in sixths rounded (▁ below 9 %, ▇ from
  // 92 %), · where not asked. No full block: rows stay apart.
  blocks,
  digits,  // the rate's tens 0..9 (9 for 90 % and more), - where not asked
};

enum class ReportPart {
  // What fits 80 x 24 for up to 12 notes: the title, the per-note table
  // with its trends, the advice, and where the details are.
  summary,
  // All of it: the confusions and the rates per octave too.
  details,
};

// The report in UTF-8, lines ending in "\n", none wider than 80 columns
// but for a long typed answer in the details. Typed answers are shown with
// their control characters made visible (visibleText).
std::string progressText(const ProgressReport& report, TrendStyle trend, ReportPart part);

// "note", then questions, right and rate over the last 7 days, the last 30
// days and in all; one line per note; a rate is empty when nothing was asked.
std::string progressTsv(const ProgressReport& report);

// The one line printed when there is no history yet, in the terminal's
// encoding. `path` is the file looked for (nullopt when no folder for it
// is known), shown with its own bytes; `settingGiven` tells whether
// VORNA_HISTORY is set.
std::string noHistoryText(const std::optional<std::string>& path, bool settingGiven, TerminalEncoding encoding);

}  // namespace vorna
