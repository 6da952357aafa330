#include "app/progress_command.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/history_file.h"
#include "history/civil_date.h"
#include "history/progress_report.h"
#include "history/progress_text.h"
#include "history/visible_text.h"
#include "platform/fd_io.h"

namespace vorna {

namespace {

int todayDayNumber() {
  const LocalDateTime now = localDateTimeNow();
  return dayNumberOf({now.year, now.month, now.day});
}

}  // namespace

int runProgressReport(const CommandLine& line, const Settings& settings, const EnvironmentLookup& environment) {
  const std::optional<std::string> path = settings.historyPath
                                              ? settings.historyPath
                                              : defaultHistoryPath(environment("XDG_STATE_HOME"), environment("HOME"));
  // Without HOME there is no default place, and so no history to read.
  const FileText file = path ? readWholeFile(*path) : FileText{};
  if (file.error) {
    std::fprintf(stderr, "vorna: the history %s cannot be read: %s\n", path->c_str(), file.error->c_str());
    return 1;
  }
  const HistoryReading reading = readHistory(file.text);
  if (reading.headerFault) {
    std::fprintf(stderr, "vorna: the history %s cannot be read: %s\n", path->c_str(),
                 visibleText(*reading.headerFault).c_str());
    return 1;
  }
  // A warning may quote the file: nothing of it may reach the terminal raw.
  for (const std::string& warning : reading.warnings)
    std::fprintf(stderr, "vorna: %s: %s\n", path->c_str(), visibleText(warning).c_str());

  std::string out;
  if (reading.records.empty()) {
    out = noHistoryText(path, settings.historyPath.has_value());
  } else {
    const ProgressReport report = buildProgressReport(reading.records, todayDayNumber());
    const bool blocks = !line.plain && ::isatty(STDOUT_FILENO) == 1;
    out = line.tsv ? progressTsv(report) : progressText(report, blocks ? TrendStyle::blocks : TrendStyle::digits);
  }
  if (!writeAll(STDOUT_FILENO, out)) {
    std::fprintf(stderr, "vorna: the report could not be written to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace vorna
