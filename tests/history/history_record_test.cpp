// The history file's format: what is written reads back the same, and what
// a reader meets in a file others wrote (a torn last line, columns it does
// not know, lines that are not records) is skipped with a warning.

#include "history/history_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorna {
namespace {

// The header of files written before the mode and timing columns.
const std::string header = "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n";
const std::string currentHeader =
    "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\tresponse_ms\treplays\tsemitones\ttimbre\t"
    "unfinished\n";

// Fills HistoryRecord by position. Date, time, pace and notes are all given as text, so two of
// them swapped would still compile.
HistoryRecord record(std::string note, int octave, std::string typed, bool right, int question = 1) {
  return {"2026-03-01", "21:15:09", "5", "3", question, std::move(note), octave, std::move(typed), right};
}

bool sameRecord(const HistoryRecord& a, const HistoryRecord& b) {
  return a.date == b.date && a.time == b.time && a.pace == b.pace && a.notes == b.notes && a.question == b.question &&
         a.note == b.note && a.octave == b.octave && a.typed == b.typed && a.right == b.right && a.mode == b.mode &&
         a.responseMs == b.responseMs && a.replays == b.replays && a.semitones == b.semitones && a.timbre == b.timbre &&
         a.unfinished == b.unfinished;
}

HistoryRecord trial(std::string note, std::string typed, bool right, std::int64_t ms, int replays, int semitones) {
  HistoryRecord r{"2026-03-02", "08:00:00", "", "2", 1, std::move(note), 4, std::move(typed), right};
  r.mode = "train";
  r.responseMs = ms;
  r.replays = replays;
  r.semitones = semitones;
  return r;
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
  EXPECT_EQ(historyHeaderLine(), currentHeader);
  EXPECT_EQ(historyLines({records[0]}), "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\t\t\t\t\t\t\n");
  EXPECT_NE(text.find("a\\tb\\\\n\\r\\nc\twrong\t"), std::string::npos) << text;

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
      {"an empty date or count of notes in the first record, as the reader's own start has",
       header + "\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n" + "2026-03-01\t21:15:09\t5\t\t1\tC\t5\tc\tright\n" + good,
       {"C"}, {"2 lines are not a record and skipped (the first is line 2)"}},
      {"a byte order mark before the header", "\xEF\xBB\xBF" + header + good, {"C"}, {}},
      {"the timbre and unfinished columns, a value of neither skipped",
       currentHeader + "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\tquiz\t\t\t\tgm:41\tyes\n" +
           "2026-03-01\t21:15:09\t5\t3\t2\tA\t5\ta\tright\tquiz\t\t\t\tviolin\tyes\n" +
           "2026-03-01\t21:15:09\t5\t3\t3\tF\t5\tf\tright\tquiz\t\t\t\tsine\tmaybe\n" +
           "2026-03-01\t21:15:09\t5\t3\t4\tF\t5\tf\tright\tquiz\t\t\t\t\t\n",
       {"C", "F"}, {"2 lines are not a record and skipped (the first is line 3)"}},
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

// A line's fields are found wherever their tabs fall: a first column the
// reader does not know, of every length across two 8-byte words, moves
// every tab through every place of a word; the typed answer holds bytes
// that differ from a tab in one bit. Each record reads whole, and a line
// one field short of the last column the header names is none.
TEST(HistoryFormat, FieldsAreFoundWhereverTheirTabsFall) {
  const std::string head = "mood\t" + currentHeader;
  const std::string typed = "\x08\x89\x19\x0b\xe3\x81\x82";
  for (std::size_t pad = 0; pad <= 17; ++pad) {
    const std::string mood(pad, 'm');
    const std::string line = mood + "\t2026-03-02\t08:00:" + (pad < 10 ? "0" : "") + std::to_string(pad) + "\t\t2\t" +
                             std::to_string(pad + 1) + "\tF#\t4\t" + typed + "\twrong\ttrain\t" +
                             std::to_string(700 + pad) + "\t" + std::to_string(pad % 3) + "\t-1\tsquare\t";
    const HistoryReading reading =
        readHistory(head + line + "\n" + line + "\r\n" + line.substr(0, line.rfind('\t')) + "\n");
    ASSERT_EQ(reading.records.size(), 2u) << "pad " << pad;
    for (const HistoryRecord& r : reading.records) {
      EXPECT_EQ(r.date, "2026-03-02") << "pad " << pad;
      EXPECT_EQ(r.time, (pad < 10 ? "08:00:0" : "08:00:") + std::to_string(pad)) << "pad " << pad;
      EXPECT_EQ(r.pace, "") << "pad " << pad;
      EXPECT_EQ(r.notes, "2") << "pad " << pad;
      EXPECT_EQ(r.question, static_cast<int>(pad) + 1) << "pad " << pad;
      EXPECT_EQ(r.note, "F#") << "pad " << pad;
      EXPECT_EQ(r.octave, 4) << "pad " << pad;
      EXPECT_EQ(r.typed, typed) << "pad " << pad;
      EXPECT_FALSE(r.right) << "pad " << pad;
      EXPECT_EQ(r.mode, "train") << "pad " << pad;
      EXPECT_EQ(r.responseMs, 700 + static_cast<std::int64_t>(pad)) << "pad " << pad;
      EXPECT_EQ(r.replays, static_cast<int>(pad % 3)) << "pad " << pad;
      EXPECT_EQ(r.semitones, -1) << "pad " << pad;
    }
    ASSERT_EQ(reading.warnings.size(), 1u) << "pad " << pad;
    EXPECT_NE(reading.warnings[0].find("1 line is not a record and skipped (the first is line 4)"), std::string::npos)
        << reading.warnings[0];
  }
}

// The reader keeps a field that is the same as the record before's: each
// record here differs from the one before in one byte of one field (at
// its start, middle or end, in fields of 1 to 17 bytes), or in its length
// alone, and reads back as written.
TEST(HistoryFormat, ARecordThatDiffersFromTheOneBeforeInOneByteReadsAsWritten) {
  std::vector<HistoryRecord> records;
  HistoryRecord r = trial("C", "c", true, 812, 0, 0);
  const auto add = [&](auto change) {
    change(r);
    records.push_back(r);
  };
  for (const char* date : {"2026-03-02", "2026-03-03", "2026-04-03", "2027-04-03", "2027-04-13", "2027-04-13"})
    add([&](HistoryRecord& x) { x.date = date; });
  for (const char* time : {"08:00:01", "18:00:01", "18:10:01", "18:10:00", "18:10:00"})
    add([&](HistoryRecord& x) { x.time = time; });
  for (const char* pace : {"5", "6", "", "7"}) add([&](HistoryRecord& x) { x.pace = pace; });
  for (const char* notes : {"3", "2", "12", "11", "2.5", "2.6", "3.6", "2.75", "2.76", "12"})
    add([&](HistoryRecord& x) { x.notes = notes; });
  for (const char* note : {"C#", "D#", "D", "A", "A#", "A"}) add([&](HistoryRecord& x) { x.note = note; });
  for (std::size_t length = 1; length <= 17; ++length) {
    const std::string base(length, 'a');
    for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string changed = base;
      changed[at] = 'b';
      add([&](HistoryRecord& x) { x.typed = base; });
      add([&](HistoryRecord& x) { x.typed = changed; });
    }
  }
  for (const char* mode : {"quiz", "test", "train", "", "train"}) add([&](HistoryRecord& x) { x.mode = mode; });
  const HistoryReading reading = readHistory(historyHeaderLine() + historyLines(records));
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.records.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_TRUE(sameRecord(reading.records[i], records[i]))
        << "record " << i << ": " << historyLines({reading.records[i]}) << " for " << historyLines({records[i]});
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

TEST(HistoryFormat, ModeAndTimingColumnsReadBackAndOldFilesReadAsQuizzes) {
  HistoryRecord quiz{"2026-03-01", "21:15:09", "5", "3", 1, "C", 5, "c", true};
  quiz.mode = "quiz";
  quiz.responseMs = 1234;
  const std::vector<HistoryRecord> records = {
      quiz,
      trial("A", "C", false, 2500, 2, 3),  // C typed for A: +3
      trial("C", "A", false, 0, 0, -3),    // A typed for C: -3
      trial("F#", "C", false, 900, 0, 6),  // a tritone counts upward
      trial("C", "ド", true, 812, 1, 0),
  };
  const std::string lines = historyLines(records);
  EXPECT_NE(lines.find("\tright\tquiz\t1234\t\t\t\t\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\tC\twrong\ttrain\t2500\t2\t+3\t\t\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\tA\twrong\ttrain\t0\t0\t-3\t\t\n"), std::string::npos) << lines;
  const HistoryReading reading = readHistory(historyHeaderLine() + lines);
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.records.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_TRUE(sameRecord(reading.records[i], records[i])) << "record " << i;
  EXPECT_FALSE(isTrainingRecord(reading.records[0]));
  EXPECT_TRUE(isTrainingRecord(reading.records[1]));

  // A file of before: no mode, no times; its records are a quiz's.
  const HistoryReading old = readHistory(header + "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n");
  ASSERT_EQ(old.records.size(), 1u);
  EXPECT_EQ(old.records[0].mode, "");
  EXPECT_FALSE(isTrainingRecord(old.records[0]));
  EXPECT_EQ(old.records[0].responseMs, std::nullopt);
}

TEST(HistoryFormat, ValuesOfTheLaterColumnsThatAreNone) {
  const std::string head = "date\ttime\tnotes\tnote\toctave\tverdict\tmode\tresponse_ms\treplays\tsemitones\tmood\n";
  const std::string start = "2026-03-01\t10:00:00\t2\tA\t3\twrong\t";
  struct Case {
    const char* what;
    std::string rest;  // mode .. semitones, and a column no reader knows
    bool read;
  };
  const std::vector<Case> cases = {
      {"all set, an unknown column skipped", "train\t812\t0\t-5\tcalm", true},
      {"all empty", "\t\t\t\t", true},
      {"a mode of a later writer", "drill\t812\t0\t-5\t", false},
      {"a time that is no number", "train\t8.5\t0\t-5\t", false},
      {"a negative time", "train\t-3\t0\t-5\t", false},
      {"replays that are no number", "train\t812\tx\t-5\t", false},
      {"a distance beyond half the octave", "train\t812\t0\t+7\t", false},
      {"a distance with a sign only", "train\t812\t0\t-\t", false},
  };
  for (const Case& c : cases) {
    const HistoryReading reading = readHistory(head + start + c.rest + "\n");
    EXPECT_EQ(reading.records.size(), c.read ? 1u : 0u) << c.what;
    EXPECT_EQ(reading.warnings.size(), c.read ? 0u : 1u) << c.what;
  }
}

// The timbre and unfinished columns: written as the quiz and the training
// set them, read back; a file without them reads no timbre and a quiz
// completed; a value that is none of theirs makes the line no record.
TEST(HistoryFormat, TimbreAndUnfinishedColumns) {
  HistoryRecord cut = record("C", 5, "c", true, 1);
  cut.mode = "quiz";
  cut.timbre = "gm:1";
  cut.unfinished = true;
  HistoryRecord whole = record("A", 2, "a", true, 1);
  whole.mode = "quiz";
  whole.timbre = "square";
  HistoryRecord trained = trial("F#", "F#", true, 900, 0, 0);
  trained.timbre = "pluck";
  const std::vector<HistoryRecord> records = {cut, whole, trained};
  const std::string lines = historyLines(records);
  EXPECT_NE(lines.find("\tright\tquiz\t\t\t\tgm:1\tyes\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\tright\tquiz\t\t\t\tsquare\t\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\ttrain\t900\t0\t0\tpluck\t\n"), std::string::npos) << lines;
  const HistoryReading reading = readHistory(historyHeaderLine() + lines);
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.records.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_TRUE(sameRecord(reading.records[i], records[i])) << "record " << i;

  const std::string head = "date\ttime\tnotes\tnote\toctave\tverdict\ttimbre\tunfinished\n";
  const std::string start = "2026-03-01\t10:00:00\t2\tA\t3\twrong\t";
  struct Case {
    const char* what;
    std::string rest;  // timbre, unfinished
    bool read;
    std::string timbre;
    bool unfinished;
  };
  const std::vector<Case> cases = {
      {"both empty", "\t", true, "", false},
      {"a synthesised timbre", "sine\tyes", true, "sine", true},
      {"the last of them", "piano\t", true, "piano", false},
      {"the first General MIDI program", "gm:1\t", true, "gm:1", false},
      {"the last one", "gm:128\tyes", true, "gm:128", true},
      {"\"no\" as a hand-made file says it", "square\tno", true, "square", false},
      {"mix, which no note sounds in", "mix\t", false, "", false},
      {"gm without its program", "gm\t", false, "", false},
      {"a program beyond General MIDI's", "gm:129\t", false, "", false},
      {"no program 0", "gm:0\t", false, "", false},
      {"a program with a leading zero", "gm:07\t", false, "", false},
      {"a program that is no number", "gm:x\t", false, "", false},
      {"a timbre in capitals", "Square\t", false, "", false},
      {"unfinished of another writer", "sine\t1", false, "", false},
  };
  for (const Case& c : cases) {
    const HistoryReading one = readHistory(head + start + c.rest + "\n");
    ASSERT_EQ(one.records.size(), c.read ? 1u : 0u) << c.what;
    EXPECT_EQ(one.warnings.size(), c.read ? 0u : 1u) << c.what;
    if (!c.read) continue;
    EXPECT_EQ(one.records[0].timbre, c.timbre) << c.what;
    EXPECT_EQ(one.records[0].unfinished, c.unfinished) << c.what;
  }
  const HistoryReading old = readHistory(header + "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n");
  ASSERT_EQ(old.records.size(), 1u);
  EXPECT_EQ(old.records[0].timbre, "");
  EXPECT_FALSE(old.records[0].unfinished);
}

// Records appended to a file keep that file's header's columns: an older
// file gets none of the later ones, a file in another order gets its
// order, and a training record cannot go where it would read as a quiz's.
TEST(HistoryFormat, RecordsWrittenInAFilesOwnColumns) {
  HistoryRecord quiz{"2026-03-01", "21:15:09", "5", "3", 1, "C", 5, "c", true};
  quiz.mode = "quiz";
  quiz.responseMs = 1234;
  const HistoryRecord train = trial("A", "C", false, 2500, 2, 3);
  HistoryRecord quizWithTimbre = quiz;
  quizWithTimbre.timbre = "sine";
  HistoryRecord cut = quizWithTimbre;
  cut.unfinished = true;
  struct Case {
    const char* what;
    std::string headerLine;
    std::vector<HistoryRecord> records;
    std::optional<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"the old header",
       header.substr(0, header.size() - 1),
       {quiz},
       "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n"},
      {"another order, an unknown column",
       "verdict\tmood\tnote\toctave\tnotes\ttime\tdate\tresponse_ms",
       {quiz},
       "right\t\tC\t5\t3\t21:15:09\t2026-03-01\t1234\n"},
      {"the current header",
       historyHeaderLine().substr(0, historyHeaderLine().size() - 1),
       {quiz, train},
       historyLines({quiz, train})},
      {"a training record and no mode column", header.substr(0, header.size() - 1), {quiz, train}, std::nullopt},
      {"a mode column alone is enough",
       "date\ttime\tnotes\tnote\toctave\tverdict\tmode",
       {train},
       "2026-03-02\t08:00:00\t2\tA\t4\twrong\ttrain\n"},
      {"a quiz cut short and no unfinished column", header.substr(0, header.size() - 1), {cut}, std::nullopt},
      {"nor where training could go", "date\ttime\tnotes\tnote\toctave\tverdict\tmode", {train, cut}, std::nullopt},
      {"an unfinished column alone is enough",
       "date\ttime\tnotes\tnote\toctave\tverdict\tunfinished",
       {cut},
       "2026-03-01\t21:15:09\t3\tC\t5\tright\tyes\n"},
      {"a completed quiz needs none",
       header.substr(0, header.size() - 1),
       {quizWithTimbre},
       "2026-03-01\t21:15:09\t5\t3\t1\tC\t5\tc\tright\n"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> lines = historyLinesIn(c.headerLine, c.records);
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(lackedColumn(c.headerLine, c.records).has_value(), !c.lines.has_value()) << c.what;
    if (!lines) continue;
    const HistoryReading reading = readHistory(c.headerLine + "\n" + *lines);
    EXPECT_EQ(reading.records.size(), c.records.size()) << c.what;
    EXPECT_TRUE(reading.warnings.empty()) << c.what;
  }
  EXPECT_EQ(lackedColumn(header, {train}), "mode");
  EXPECT_EQ(lackedColumn("date\ttime\tnotes\tnote\toctave\tverdict\tmode", {train, cut}), "unfinished");
  EXPECT_EQ(historyHeaderOf("\xEF\xBB\xBF\r\n" + header + "x\n"), header.substr(0, header.size() - 1));
  EXPECT_EQ(historyHeaderOf("date\ttime"), "date\ttime");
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

// Places count from 1, which leaves 0 free to mean "not a note name", as for the flat spelling Db
// and for empty text. The order is not that of the scale: D# comes at 12, after F# at 8.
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
