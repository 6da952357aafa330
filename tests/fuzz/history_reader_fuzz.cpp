// readHistory on any bytes, and the report over what it read: every record
// it keeps is one the writer could have written (a real date, a note name,
// an octave 1..5), writing the records again and reading them back gives
// the same records (their timbre and unfinished mark too) without a
// warning, reading it in pieces gives what reading it whole gives, the
// report counts each record once, and nothing of the file is printed as a
// control character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "history/civil_date.h"
#include "history/history_record.h"
#include "history/progress_report.h"
#include "history/progress_text.h"
#include "history/visible_text.h"

namespace {

bool sameRecord(const vorna::HistoryRecord& a, const vorna::HistoryRecord& b) {
  return a.date == b.date && a.time == b.time && a.pace == b.pace && a.notes == b.notes && a.question == b.question &&
         a.note == b.note && a.octave == b.octave && a.typed == b.typed && a.right == b.right && a.timbre == b.timbre &&
         a.unfinished == b.unfinished;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vorna::HistoryReading reading = vorna::readHistory(text);
  for (const vorna::HistoryRecord& r : reading.records) {
    FUZZ_REQUIRE(vorna::parseIsoDate(r.date).has_value());
    FUZZ_REQUIRE(vorna::teachingPlaceOf(r.note) != 0);
    FUZZ_REQUIRE(r.octave >= 1 && r.octave <= 5);
  }
  // A tab, a line break or a backslash in a typed answer survives the
  // escaping.
  const vorna::HistoryReading again =
      vorna::readHistory(vorna::historyHeaderLine() + vorna::historyLines(reading.records));
  FUZZ_REQUIRE(again.warnings.empty() && !again.headerFault);
  // The writer's check of a file's start finds the reader's fault.
  if (reading.headerFault) FUZZ_REQUIRE(vorna::historyHeaderFault(text, true) == reading.headerFault);
  FUZZ_REQUIRE(again.records.size() == reading.records.size());
  for (std::size_t i = 0; i < reading.records.size(); ++i)
    FUZZ_REQUIRE(sameRecord(again.records[i], reading.records[i]));
  // Read in pieces (their size from the first byte), as a file in chunks:
  // the same records, warnings and fault.
  {
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 13;
    std::size_t taken = 0;
    bool same = true;
    vorna::HistoryReader reader([&](const vorna::HistoryRecord& r) {
      same = same && taken < reading.records.size() && sameRecord(r, reading.records[taken]);
      ++taken;
    });
    for (std::size_t at = 0; at < size; at += piece) reader.feed(text.substr(at, piece));
    reader.finish();
    FUZZ_REQUIRE(reader.headerFault() == reading.headerFault);
    if (!reading.headerFault) {
      FUZZ_REQUIRE(same && taken == reading.records.size());
      FUZZ_REQUIRE(reader.warnings() == reading.warnings);
    }
  }

  const vorna::ProgressReport report = vorna::buildProgressReport(reading.records, vorna::dayNumberOf({2026, 3, 1}));
  int counted = 0;
  for (const vorna::NoteProgress& n : report.notes) {
    counted += n.all.asked;
    FUZZ_REQUIRE(n.all.right <= n.all.asked && n.last30Days.asked <= n.all.asked);
    FUZZ_REQUIRE(n.last7Days.asked <= n.last30Days.asked);
  }
  FUZZ_REQUIRE(counted == static_cast<int>(reading.records.size()));
  // Each record in one timbre's tally at most; a quiz cut short is one of
  // the quizzes, its answers among the questions.
  int inTimbres = 0;
  for (const vorna::TimbreProgress& t : report.timbres) inTimbres += t.all.asked;
  FUZZ_REQUIRE(inTimbres <= counted);
  FUZZ_REQUIRE(report.unfinishedQuizzes <= report.quizzes && report.unfinishedQuestions <= report.questions);
  // Nothing read from the file reaches the terminal as a control
  // character: the report's own line ends and the TSV's tabs only.
  for (const std::string& out : {vorna::progressText(report, vorna::TrendStyle::blocks, vorna::ReportPart::details),
                                 vorna::progressTsv(report)}) {
    for (std::string_view rest = out; !rest.empty();) {
      const vorna::TextUnit unit = vorna::firstUnit(rest);
      FUZZ_REQUIRE(!unit.control || rest[0] == '\n' || rest[0] == '\t');
      rest.remove_prefix(unit.length);
    }
  }
  for (const std::string& warning : reading.warnings) {
    const std::string shown = vorna::visibleText(warning);
    for (std::string_view rest = shown; !rest.empty();) {
      const vorna::TextUnit unit = vorna::firstUnit(rest);
      FUZZ_REQUIRE(!unit.control);
      rest.remove_prefix(unit.length);
    }
  }
  return 0;
}
