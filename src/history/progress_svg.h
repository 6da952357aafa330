#pragma once
// The progress chart: one self-contained SVG (no script, no outside
// resource, no font of its own) with each note's rate per week over the
// last chartWeeks weeks and, below, its median response time per week (a
// gap where a week has none), the weeks with a test marked, a legend of the note
// names and labels in Japanese.

#include <string>

#include "history/progress_report.h"

namespace vorna {

std::string progressSvg(const ProgressReport& report);

}  // namespace vorna
