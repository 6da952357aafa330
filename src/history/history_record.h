#pragma once
// The history file: plain TSV, one header line, then one line per question
// of every completed quiz and per trial of every training session. Columns
// are found by their names in the header, so a reader skips columns it
// does not know and a later writer may add some. A file keeps the columns
// of its own header: records appended to a file made before a column was
// added are written in that file's columns (the new ones left out), so no
// file ever mixes two layouts. A typed answer keeps its bytes; a tab, a line break or a backslash
// in it is written as \t, \n, \r or \\, and every other control character
// (C0, DEL, C1: see visible_text.h) as \xNN per byte, so the file holds no
// control character of an answer. Files written before the \xNN form hold
// such characters raw and read the same.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorna {

struct HistoryRecord {
  HistoryRecord() = default;
  // The columns every file has; the later ones are set apart.
  HistoryRecord(std::string date, std::string time, std::string pace, std::string notes, int question, std::string note,
                int octave, std::string typed, bool right)
      : date(std::move(date)),
        time(std::move(time)),
        pace(std::move(pace)),
        notes(std::move(notes)),
        question(question),
        note(std::move(note)),
        octave(octave),
        typed(std::move(typed)),
        right(right) {}

  std::string date;   // local date of the quiz, "YYYY-MM-DD"
  std::string time;   // local time of the quiz, "HH:MM:SS"
  std::string pace;   // the pace digit 1..9
  std::string notes;  // notes in play, as the quiz prints the number ("3")
  int question = 0;   // 1.. within the quiz; 0 where a file had none
  std::string note;   // the note asked, "C" .. "D#"
  int octave = 0;     // 1..5
  std::string typed;  // the answer as typed, UTF-8
  bool right = false;
  // Columns a file made before them lacks (read as empty / nullopt):
  std::string mode;                        // "quiz", "train" or "test"; empty: a quiz's
  std::optional<std::int64_t> responseMs;  // from the note heard to the Enter
  std::optional<int> replays;              // a training trial's replays
  std::optional<int> semitones;            // a training trial's signed error, -5..+6
  // The timbre the question's note sounded in, as VORNA_TIMBRE names it
  // ("square", ..., "piano", "gm:N"); for mix the one drawn. Empty: not
  // known.
  std::string timbre;
  // A quiz's record of a quiz cut short (a break, an error, the terminal
  // gone, an ending signal): the questions answered before its end.
  bool unfinished = false;
};

inline constexpr std::string_view quizMode = "quiz";
inline constexpr std::string_view trainMode = "train";
// A run without feedback (`vorna --test`).
inline constexpr std::string_view testMode = "test";

// A record of a training session (mode "train"); every other one is a
// quiz's, those of files without the mode column too.
inline bool isTrainingRecord(const HistoryRecord& r) { return r.mode == trainMode; }

// A note's place in the teaching order, 1 ("C") .. 12 ("D#"); 0 for a
// text that is not a note name.
int teachingPlaceOf(std::string_view name);
// The name at a place 1..12 of the teaching order.
const std::string& noteAtTeachingPlace(int place);

// "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\t
// response_ms\treplays\tsemitones\ttimbre\tunfinished\n"; unfinished is "yes"
// on the records of a quiz cut short, empty on every other.
const std::string& historyHeaderLine();

// The records' lines in the header's columns, each ending in a new line.
std::string historyLines(const std::vector<HistoryRecord>& records);

// The records' lines in the columns of another header line (a file's own,
// without its line end): each of its columns in its place, a column this
// writer does not know left empty. nullopt when the header lacks a
// column a record cannot do without (lackedColumn).
std::optional<std::string> historyLinesIn(std::string_view headerLine, const std::vector<HistoryRecord>& records);

// The column of this writer that a file of that header lacks and one of
// the records needs, as written there it would read as another kind:
// "mode" for a training record (it would read as a quiz's), "unfinished"
// for a quiz cut short (it would read as a completed one). nullopt when
// the header can take them all.
std::optional<std::string_view> lackedColumn(std::string_view headerLine, const std::vector<HistoryRecord>& records);

// The first line of a history's start (after a byte order mark, without
// its line end): the header that historyHeaderFault found readable.
std::string_view historyHeaderOf(std::string_view start);

struct HistoryReading {
  std::vector<HistoryRecord> records;
  // One line each, in English, for standard error: a torn last line, lines
  // that are not records.
  std::vector<std::string> warnings;
  // A file whose header cannot be read (records with no header before
  // them, a NUL, commas for tabs, a column a record needs missing) is
  // not read at all: what is wrong and where, "line 1, column 3: ...".
  std::optional<std::string> headerFault;
};

// Reads a history as it comes, in pieces of any size (a file read in
// chunks), handing on each record as its line ends: memory stays that of
// one line (lines beyond maxLineBytes are not records and are skipped).
// What readHistory says of a whole file holds for its pieces together.
class HistoryReader {
 public:
  // Gets each record; the reference is valid during the call only.
  using Take = std::function<void(const HistoryRecord&)>;
  static constexpr std::size_t maxLineBytes = 1 << 20;

  explicit HistoryReader(Take take);
  void feed(std::string_view bytes);
  // The end of the file: a last line without its line end is told and
  // skipped.
  void finish();
  // Set once the header is found unreadable; nothing more is read then.
  const std::optional<std::string>& headerFault() const { return headerFault_; }
  // After finish: as HistoryReading's.
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  void line(std::string_view text);

  Take take_;
  std::string pending_;  // the start of a line whose end is still to come
  bool overlong_ = false;
  std::size_t lineNumber_ = 0, skipped_ = 0, firstSkipped_ = 0;
  bool haveHeader_ = false;
  // The known column of each field of a line, as the header places them,
  // and the line's field in each known column.
  std::vector<std::uint8_t> columnOfField_;
  std::vector<std::string_view> fieldOfColumn_;
  std::string headerStart_;
  HistoryRecord record_;
  std::optional<std::string> headerFault_;
  std::vector<std::string> warnings_;
};

// Reads a whole history file. What cannot be read is skipped and told in
// the warnings; a header that cannot be read is the headerFault, and no
// record is read. A last line without its new line is a record another
// writer has not finished (or was killed in): skipped. A leading UTF-8
// byte order mark (as some editors save) is passed over.
HistoryReading readHistory(std::string_view text);

// The header fault of a history that starts with `start` (at least its
// first line, or the whole file), as readHistory would find it; nullopt
// when its header can be read or there is none yet. `whole`: `start` is
// all of the file, so a first line without its line end is the header
// (another writer's line end is still to come).
std::optional<std::string> historyHeaderFault(std::string_view start, bool whole);

}  // namespace vorna
