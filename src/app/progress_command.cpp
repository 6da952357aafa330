#include "app/progress_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/chunked_file.h"
#include "app/history_file.h"
#include "app/training_command.h"
#include "history/civil_date.h"
#include "history/distinct_quizzes.h"
#include "history/progress_report.h"
#include "history/progress_svg.h"
#include "history/progress_text.h"
#include "history/visible_text.h"
#include "platform/system/fd_io.h"
#include "platform/terminal/locale_encoding.h"
#include "runtime/terminal_encoding.h"

namespace vorna {

namespace {

int todayDayNumber() {
  const LocalDateTime now = localDateTimeNow();
  return dayNumberOf({now.year, now.month, now.day});
}

// A message on standard error: "vorna: ", `raw` as it is (a path keeps its
// own bytes) and the UTF-8 text in the locale's encoding.
void tell(const std::string& raw, const std::string& utf8, TerminalEncoding encoding) {
  const std::string line = "vorna: " + raw + utf8ToTerminalText(utf8, encoding) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

int runProgressReport(const CommandLine& line, const Settings& settings, const EnvironmentLookup& environment) {
  // The files named on the command line, else VORNA_HISTORY's or the
  // default place (none without HOME).
  const std::optional<std::string> defaultPath =
      settings.historyPath ? settings.historyPath
                           : defaultHistoryPath(environment("XDG_STATE_HOME"), environment("HOME"));
  std::vector<std::string> paths = line.files;
  if (paths.empty() && defaultPath) paths.push_back(*defaultPath);
  // The locale's character set, as the quiz's screen speaks it: the
  // report and the messages are in it.
  const TerminalEncoding encoding = localeEncoding();
  // Each file read once, in chunks, into the figures: no file is held
  // whole. Quizzes found in an earlier file are counted once.
  ProgressTally tally(todayDayNumber(), masteryBoundsOf(settings));
  DistinctQuizzes distinct([&tally](const HistoryRecord& r) { tally.add(r); });
  const bool several = paths.size() > 1;
  for (const std::string& path : paths) {
    HistoryReader reader([&](const HistoryRecord& r) {
      if (several)
        distinct.add(r);
      else
        tally.add(r);
    });
    const ChunkedRead file = readInChunks(path, [&reader](std::string_view chunk) { reader.feed(chunk); });
    if (file.error) {
      tell("the history " + path + " cannot be read: ", *file.error, encoding);
      return 1;
    }
    if (!file.exists && !line.files.empty()) {
      tell("the history " + path + " cannot be read: ", std::strerror(ENOENT), encoding);
      return 1;
    }
    reader.finish();
    if (reader.headerFault()) {
      tell("the history " + path + " cannot be read: ", visibleText(*reader.headerFault()), encoding);
      return 1;
    }
    // A warning may quote the file: nothing of it may reach the terminal raw.
    for (const std::string& warning : reader.warnings()) tell(path + ": ", visibleText(warning), encoding);
    distinct.endFile();
  }
  if (distinct.skippedQuizzes() > 0) {
    tell({},
         std::to_string(distinct.skippedQuizzes()) + " quizzes (" + std::to_string(distinct.skippedRecords()) +
             " questions) found in an earlier history were counted once",
         encoding);
  }
  const ProgressReport report = tally.report();

  if (line.svg) {
    // The chart alone, into the file named (made or replaced, 0644 less
    // the umask).
    const int fd = ::open(line.svg->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    const bool written = fd >= 0 && writeAll(fd, progressSvg(report));
    const int error = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
      tell("the chart could not be written to " + *line.svg + ": ", std::strerror(errno), encoding);
      return 1;
    }
    if (!written) {
      tell("the chart could not be written to " + *line.svg + ": ", std::strerror(error), encoding);
      return 1;
    }
    return 0;
  }

  std::string out;
  if (report.quizzes == 0) {
    out = noHistoryText(paths.empty() ? std::nullopt : std::optional<std::string>(paths.front()),
                        settings.historyPath.has_value() || !line.files.empty(), encoding);
  } else {
    // The blocks have no form in Shift_JIS or EUC-JP.
    const bool blocks = !line.plain && ::isatty(STDOUT_FILENO) == 1 && encoding == TerminalEncoding::utf8;
    out = line.tsv ? progressTsv(report)
                   : utf8ToTerminalText(progressText(report, blocks ? TrendStyle::blocks : TrendStyle::digits,
                                                     line.details ? ReportPart::details : ReportPart::summary),
                                        encoding);
  }
  if (!writeAll(STDOUT_FILENO, out)) {
    tell({}, std::string("the report could not be written to standard output: ") + std::strerror(errno), encoding);
    return 1;
  }
  return 0;
}

}  // namespace vorna
