#pragma once
// The history file: plain TSV, one header line, then one line per question
// of every completed quiz. Columns are found by their names in the header,
// so a reader skips columns it does not know and a later writer may add
// some. A typed answer keeps its bytes; a tab, a line break or a backslash
// in it is written as \t, \n, \r or \\, and every other control character
// (C0, DEL, C1: see visible_text.h) as \xNN per byte, so the file holds no
// control character of an answer. Files written before the \xNN form hold
// such characters raw and read the same.

#include <string>
#include <string_view>
#include <vector>

namespace vorna {

struct HistoryRecord {
  std::string date;   // local date of the quiz, "YYYY-MM-DD"
  std::string time;   // local time of the quiz, "HH:MM:SS"
  std::string pace;   // the pace digit 1..9
  std::string notes;  // notes in play, as the quiz prints the number ("3")
  int question = 0;   // 1.. within the quiz; 0 where a file had none
  std::string note;   // the note asked, "C" .. "D#"
  int octave = 0;     // 1..5
  std::string typed;  // the answer as typed, UTF-8
  bool right = false;
};

// A note's place in the teaching order, 1 ("C") .. 12 ("D#"); 0 for a
// text that is not a note name.
int teachingPlaceOf(std::string_view name);
// The name at a place 1..12 of the teaching order.
const std::string& noteAtTeachingPlace(int place);

// "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n".
const std::string& historyHeaderLine();

// The records' lines, each ending in a new line.
std::string historyLines(const std::vector<HistoryRecord>& records);

struct HistoryReading {
  std::vector<HistoryRecord> records;
  // One line each, in English, for standard error: a torn last line, lines
  // that are not records, a missing header.
  std::vector<std::string> warnings;
};

// Reads a whole history file. Never fails: what cannot be read is skipped
// and told in the warnings. A last line without its new line is a record
// another writer has not finished (or was killed in): skipped.
HistoryReading readHistory(std::string_view text);

}  // namespace vorna
