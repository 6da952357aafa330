// The history file's format: what is written reads back the same, and what
// a reader meets in a file others wrote (a torn last line, columns it does
// not know, lines that are not records) is skipped with a warning.

#include "history/history_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorna {
namespace {

const std::string header = "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n";

HistoryRecord record(std::string note, int octave, std::string typed, bool right, int question = 1) {
  return {"2026-03-01", "21:15:09", "5", "3", question, std::move(note), octave, std::move(typed), right};
}

bool sameRecord(const HistoryRecord& a, const HistoryRecord& b) {
  return a.date == b.date && a.time == b.time && a.pace == b.pace && a.notes == b.notes && a.question == b.question &&
         a.note == b.note && a.octave == b.octave && a.typed == b.typed && a.right == b.right;
}

TEST(HistoryFormat, WrittenRecordsReadBackUnchanged) {
  const std::vector<HistoryRecord> records = {
      record("C", 5, "c", true, 1),
      record("F#", 1, "f #", true, 2),
      record("A", 3, "Ｃ", false, 3),             // full-width, kept as typed
      record("C#", 2, "a\tb\\n\r\nc", false, 4),  // what would break a TSV line
      record("D#", 4, "", false, 5),
  };
  const std::string text = historyHeaderLine() + historyLines(records);
  EXPECT_EQ(historyHeaderLine(), header);
  EXPECT_EQ(historyLines({records[0]}), "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n");
  EXPECT_NE(text.find("a\\tb\\\\n\\r\\nc\twrong\n"), std::string::npos) << text;

  const HistoryReading reading = readHistory(text);
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.records.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_TRUE(sameRecord(reading.records[i], records[i])) << "record " << i;
}

TEST(HistoryFormat, WhatAReaderMeetsInFilesOthersWrote) {
  const std::string good = "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> notes;   // of the records read, in order
    std::vector<std::string> warned;  // a part of each warning, in order
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"a torn last line", header + good + "2026-03-01\t21:15:09\t5\t3\t2\tA\t4\ta\tri", {"C"},
       {"line 3 is cut short"}},
      {"a last line that lacks only its line end", header + good + "2026-03-01\t21:15:09\t5\t3\t2\tA\t4\ta\tright",
       {"C"}, {"line 3 is cut short"}},
      {"an unknown column in the middle and one at the end",
       "date\ttime\tmood\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tlatency_ms\n"
       "2026-03-01\t21:15:09\tcalm\t5\t3\t1\tF\t2\tf\twrong\t812\n",
       {"F"}, {}},
      {"columns in another order, optional ones missing", "note\tverdict\toctave\tnotes\ttime\tdate\nD\tright\t1\t7\t08:00:00\t2026-03-02\n",
       {"D"}, {}},
      {"a second header where two programs created the file at once", header + header + good, {"C"}, {}},
      {"line ends written as CR LF", "date\ttime\tnotes\tnote\toctave\tverdict\r\n2026-03-01\t10:00:00\t2\tA\t3\twrong\r\n",
       {"A"}, {}},
      {"empty lines", header + "\n" + good + "\n", {"C"}, {}},
      {"lines that are not records",
       header + good + "2026-02-30\t21:15:09\t5\t3\t2\tA\t4\ta\tright\n" +  // no such day
           "2026-03-01\t21:15:09\t5\t3\t3\tH\t4\th\tright\n" +            // no such note
           "2026-03-01\t21:15:09\t5\t3\t4\tA\t6\ta\tright\n" +            // no octave 6
           "2026-03-01\t21:15:09\t5\t13\t5\tA\t4\ta\tright\n" +           // 13 notes
           "2026-03-01\t21:15:09\t5\t3\t6\tA\t4\ta\tmaybe\n" +            // no verdict
           "2026-03-01\t21:15:09\t5\t3\n" +                               // too few fields
           "2026-03-01\t25:15:09\t5\t3\t8\tA\t4\ta\tright\n" + good,
       {"C", "C"}, {"7 lines are not a record and skipped (the first is line 3)"}},
      {"a byte order mark before the header", "\xEF\xBB\xBF" + header + good, {"C"}, {}},
      {"nothing at all", "", {}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const HistoryReading reading = readHistory(c.text);
    std::vector<std::string> notes;
    for (const HistoryRecord& r : reading.records) notes.push_back(r.note);
    EXPECT_EQ(notes, c.notes) << c.what;
    ASSERT_EQ(reading.warnings.size(), c.warned.size()) << c.what;
    for (std::size_t i = 0; i < c.warned.size(); ++i)
      EXPECT_NE(reading.warnings[i].find(c.warned[i]), std::string::npos) << c.what << ": " << reading.warnings[i];
    // Read in pieces of any size, as from a file in chunks: the same.
    for (std::size_t size : {1, 2, 7, 64}) {
      std::vector<std::string> inPieces;
      HistoryReader reader([&inPieces](const HistoryRecord& r) { inPieces.push_back(r.note); });
      for (std::size_t at = 0; at < c.text.size(); at += size) reader.feed(std::string_view(c.text).substr(at, size));
      reader.finish();
      EXPECT_EQ(inPieces, c.notes) << c.what << " in pieces of " << size;
      EXPECT_EQ(reader.warnings(), reading.warnings) << c.what << " in pieces of " << size;
    }
  }
}

// The `mode` column a later writer adds ("test" for a run without
// feedback) is read where it is; a file without it reads an empty mode.
TEST(HistoryFormat, AnOptionalModeColumn) {
  const HistoryReading reading = readHistory(
      "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\n"
      "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\ttest\n"
      "2026-03-01\t22:00:00\t5\t3\t1\tC\t5\tc\tright\t\n");
  ASSERT_EQ(reading.records.size(), 2u);
  EXPECT_EQ(reading.records[0].mode, "test");
  EXPECT_EQ(reading.records[1].mode, "");
  EXPECT_EQ(readHistory(header + "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n").records.at(0).mode, "");
  EXPECT_EQ(historyHeaderLine(), header) << "the quiz's own header is unchanged";
}

// A line longer than the reader keeps is no record: skipped and told, and
// the lines after it read.
TEST(HistoryFormat, AnOverlongLineIsSkipped) {
  const std::string good = "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n";
  std::vector<std::string> notes;
  HistoryReader reader([&notes](const HistoryRecord& r) { notes.push_back(r.note); });
  reader.feed(header + good);
  const std::string chunk(64 * 1024, 'x');
  for (std::size_t fed = 0; fed <= HistoryReader::maxLineBytes; fed += chunk.size()) reader.feed(chunk);
  reader.feed("\n" + good);
  reader.finish();
  EXPECT_EQ(notes, (std::vector<std::string>{"C", "C"}));
  ASSERT_EQ(reader.warnings().size(), 1u);
  EXPECT_NE(reader.warnings()[0].find("1 line is not a record and skipped (the first is line 3)"), std::string::npos)
      << reader.warnings()[0];
}

// A header that cannot be read is a fault of the whole file, told with its
// line and column; no record is read from it, and the check the writer
// makes on a file's first bytes finds the same.
TEST(HistoryFormat, AHeaderThatCannotBeReadIsAFault) {
  const std::string good = "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> told;  // parts of the fault
  };
  const std::vector<Case> cases = {
      {"no header", good, {"line 1: a record where the header should be"}},
      {"a NUL in a column name",
       std::string("date\ttime\tpace\tno") + '\0' + "tes\tquestion\tnote\toctave\ttyped\tverdict\n" + good,
       {"line 1, column 4: a NUL byte", "no\\x00tes"}},
      {"commas for tabs",
       "date,time,pace,notes,question,note,octave,typed,verdict\n" + good,
       {"line 1: the header's columns are separated by commas, not tabs"}},
      {"wrong column names",
       "date\ttime\tpace\tnotes\tquestion\tnot\toctav\ttyped\tverdict\n" + good,
       {"line 1: the header lacks the columns \"note\", \"octave\"", "column 6 is \"not\", column 7 is \"octav\""}},
      {"a missing column", "date\ttime\tnote\toctave\tverdict\n" + good, {"lacks the column \"notes\" that"}},
      {"after empty lines", "\n\r\n" + good, {"line 3: a record where"}},
      {"an escape sequence is shown, not sent", "\x1b]0;title\x07,x\n", {"\\x1b]0;title\\x07,x"}},
  };
  for (const Case& c : cases) {
    const HistoryReading reading = readHistory(c.text);
    EXPECT_TRUE(reading.records.empty()) << c.what;
    ASSERT_TRUE(reading.headerFault.has_value()) << c.what;
    for (const std::string& part : c.told)
      EXPECT_NE(reading.headerFault->find(part), std::string::npos) << c.what << ": " << *reading.headerFault;
    EXPECT_EQ(historyHeaderFault(c.text, true), reading.headerFault) << c.what;
    const std::size_t firstLineEnd = c.text.find('\n', c.text.find_first_not_of("\r\n")) + 1;
    EXPECT_EQ(historyHeaderFault(c.text.substr(0, firstLineEnd), false), reading.headerFault) << c.what;
  }
  // A header that can be read, a file with none yet, and a first line too
  // long for the bytes the writer looks at.
  EXPECT_EQ(historyHeaderFault("\xEF\xBB\xBF" + header + good, false), std::nullopt);
  EXPECT_EQ(historyHeaderFault("date\ttime\tnotes\tnote\toctave\tverdict", true), std::nullopt);
  EXPECT_EQ(historyHeaderFault("", true), std::nullopt);
  EXPECT_NE(historyHeaderFault("date\ttime\tnotes", false).value_or("").find("too long"), std::string::npos);
}

TEST(HistoryFormat, TeachingOrderOfTheNoteNames) {
  EXPECT_EQ(teachingPlaceOf("C"), 1);
  EXPECT_EQ(teachingPlaceOf("F#"), 8);
  EXPECT_EQ(teachingPlaceOf("D#"), 12);
  EXPECT_EQ(teachingPlaceOf("Db"), 0);
  EXPECT_EQ(teachingPlaceOf(""), 0);
  EXPECT_EQ(noteAtTeachingPlace(5), "E");
}

}  // namespace
}  // namespace vorna
