#include "history/history_record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "history/civil_date.h"
#include "history/visible_text.h"
#include "quiz/note_table.h"
#include "tone/timbre.h"

namespace vorna {

namespace {

enum Column {
  date,
  time,
  pace,
  notes,
  question,
  note,
  octave,
  typed,
  verdict,
  mode,
  responseMs,
  replays,
  semitones,
  timbre,
  unfinished,
  columnCount
};

constexpr std::array<std::string_view, columnCount> columnNames = {
    "date",    "time", "pace",        "notes",   "question",  "note",   "octave",    "typed",
    "verdict", "mode", "response_ms", "replays", "semitones", "timbre", "unfinished"};
// A record needs these; the others may be missing from an older or a
// hand-made file.
constexpr std::array<Column, 6> requiredColumns = {date, time, notes, note, octave, verdict};

constexpr std::string_view rightVerdict = "right";
constexpr std::string_view unfinishedMark = "yes";
constexpr std::string_view wrongVerdict = "wrong";

// Bytes of a text as one number, to compare them at once.
template <typename Word>
Word wordAt(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether two texts are the same. The reader compares fields of a few
// bytes, where a call of memcmp costs more than comparing them here: in
// words of eight or four bytes (the last one overlapping the one before),
// or the first, middle and last of up to three bytes.
inline bool sameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* const p = a.data();
  const char* const q = b.data();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (wordAt<std::uint64_t>(p + i) != wordAt<std::uint64_t>(q + i)) return false;
    return wordAt<std::uint64_t>(p + n - 8) == wordAt<std::uint64_t>(q + n - 8);
  }
  if (n >= 4)
    return wordAt<std::uint32_t>(p) == wordAt<std::uint32_t>(q) &&
           wordAt<std::uint32_t>(p + n - 4) == wordAt<std::uint32_t>(q + n - 4);
  return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
}

// `text` into `s`, where it differs: most fields are those of the record
// before. A field of up to eight bytes in place of one as long (a note
// name, an answer) is copied as sameText compares, without a call.
inline void setText(std::string& s, std::string_view text) {
  if (sameText(s, text)) return;
  const std::size_t n = text.size();
  if (n != s.size() || n > 8) {
    s.assign(text);
    return;
  }
  char* const to = s.data();
  const char* const from = text.data();
  if (n >= 4) {
    const auto first = wordAt<std::uint32_t>(from), last = wordAt<std::uint32_t>(from + n - 4);
    std::memcpy(to, &first, 4);
    std::memcpy(to + n - 4, &last, 4);
  } else {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// A typed answer in the file: a tab, a line break, a carriage return and
// a backslash as \t, \n, \r and \\; every other control character's
// bytes as \xNN (ESC as \x1b, U+009B as \xc2\x9b), so that the file
// holds none and gives the same bytes back.
std::string escaped(std::string_view text) {
  static constexpr char hexDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const TextUnit unit = firstUnit(text);
    const std::string_view bytes = text.substr(0, unit.length);
    text.remove_prefix(unit.length);
    if (bytes == "\\") {
      out += "\\\\";
    } else if (!unit.control) {
      out += bytes;
    } else if (bytes == "\t") {
      out += "\\t";
    } else if (bytes == "\n") {
      out += "\\n";
    } else if (bytes == "\r") {
      out += "\\r";
    } else {
      for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += hexDigits[byte >> 4];
        out += hexDigits[byte & 0xF];
      }
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads what escaped() writes. Files of earlier writers hold control
// characters raw and never "\x" (their backslash was "\\" already): they
// read as before.
void unescapeInto(std::string_view text, std::string& out) {
  if (std::find(text.begin(), text.end(), '\\') == text.end()) {
    setText(out, text);
    return;
  }
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x':
        if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
          out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
          i += 2;
          break;
        }
        [[fallthrough]];
      default: out += text[i];
    }
  }
}

// Places count from 1, so element 0 stays an empty string and teachingPlaceOf can use 0 for "not
// found".
const std::array<std::string, noteNamesFilled + 1>& teachingOrder() {
  static const std::array<std::string, noteNamesFilled + 1> names = [] {
    std::array<std::string, noteNamesFilled + 1> out;
    std::string_view list = builtInNoteList;
    for (int place = 1; place <= noteNamesFilled; ++place) {
      const std::size_t comma = list.find(',');
      out[static_cast<std::size_t>(place)] = std::string(list.substr(0, comma));
      // The last name has no comma after it: substr has then taken the whole rest, and the list is
      // emptied.
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return out;
  }();
  return names;
}

bool isClockTime(std::string_view t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7})
    if (t[i] < '0' || t[i] > '9') return false;
  // The characters are known to be digits here, so the tens digit alone bounds minutes and
  // seconds: "23:59:59" passes, "24:00:00" and "12:60:00" do not.
  return (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6' && t[6] < '6';
}

// A decimal number of notes from 2 to 12 ("3", "2.5").
bool isNotesInPlay(std::string_view t) {
  // scale is 0 until the decimal point and then shrinks tenfold per digit: "2.5" gives 2, then
  // adds 5 * 0.1. A second point matches neither branch and is refused.
  if (t.empty() || t.size() > 12) return false;
  double value = 0, scale = 0;
  for (char c : t) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0)
        value = value * 10 + (c - '0');
      else
        value += (c - '0') * (scale /= 10);
    } else {
      return false;
    }
  }
  return value >= 2 && value <= 12;
}

// The numbers below are given back through a reference, not as an
// optional: an optional<int64_t> returned by value is stored in two parts
// and read back whole, which stalls the next load on every record.

// A whole number from 1 ("7").
bool positiveWhole(std::string_view t, int& out) {
  if (t.empty() || t.size() > 9) return false;
  int value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return value >= 1;
}

// A timbre as the writer names it: a sounding timbre's name, or "gm:N"
// with a General MIDI program 1..128, as VORNA_TIMBRE numbers them.
bool isTimbreName(std::string_view t) {
  for (const Timbre sounding : soundingTimbres)
    if (t == timbreName(sounding)) return true;
  if (t.substr(0, 3) != "gm:" || t.size() < 4 || t.size() > 6 || t[3] == '0') return false;
  int program = 0;
  for (char c : t.substr(3)) {
    if (c < '0' || c > '9') return false;
    program = program * 10 + (c - '0');
  }
  return program >= 1 && program <= 128;
}

// A whole number of at most 12 digits, with a sign where `allowSign`.
inline bool wholeFrom(std::string_view t, bool allowSign, std::int64_t& out) {
  bool negative = false;
  if (allowSign && !t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 12) return false;
  std::int64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = negative ? -value : value;
  return true;
}

// The columns a file made before them lacks: empty is "not known" (a
// quiz's record has no replays nor semitones); a value that is none of
// the column's makes the line no record.
bool readLaterColumns(std::span<const std::string_view> value, HistoryRecord& r) {
  if (!value[mode].empty() && !sameText(value[mode], quizMode) && !sameText(value[mode], trainMode) &&
      !sameText(value[mode], testMode))
    return false;
  // The record may be the one before, reused: every field is set anew.
  setText(r.mode, value[mode]);
  r.responseMs.reset();
  r.replays.reset();
  r.semitones.reset();
  std::int64_t n = 0;
  if (!value[responseMs].empty()) {
    if (!wholeFrom(value[responseMs], false, n)) return false;
    r.responseMs = n;
  }
  if (!value[replays].empty()) {
    if (!wholeFrom(value[replays], false, n) || n > 1'000'000) return false;
    r.replays = static_cast<int>(n);
  }
  if (!value[semitones].empty()) {
    if (!wholeFrom(value[semitones], true, n) || n < -6 || n > 6) return false;
    r.semitones = static_cast<int>(n);
  }
  // The record before (already checked) mostly shares the timbre.
  if (!value[timbre].empty() && value[timbre] != r.timbre && !isTimbreName(value[timbre])) return false;
  setText(r.timbre, value[timbre]);
  // "no" as a hand-made file may say it; the writer leaves it empty.
  if (!value[unfinished].empty() && value[unfinished] != unfinishedMark && value[unfinished] != "no") return false;
  r.unfinished = value[unfinished] == unfinishedMark;
  return true;
}

std::string optionalText(const std::optional<std::int64_t>& n, bool sign = false) {
  if (!n) return {};
  return (sign && *n > 0 ? "+" : "") + std::to_string(*n);
}

// The text of one column of a record as written.
std::string fieldOf(const HistoryRecord& r, std::size_t column) {
  switch (column) {
    case date: return r.date;
    case time: return r.time;
    case pace: return r.pace;
    case notes: return r.notes;
    case question: return r.question > 0 ? std::to_string(r.question) : std::string();
    case note: return r.note;
    case octave: return std::to_string(r.octave);
    case typed: return escaped(r.typed);
    case verdict: return std::string(r.right ? rightVerdict : wrongVerdict);
    case mode: return r.mode;
    case responseMs: return optionalText(r.responseMs);
    case replays: return r.replays ? std::to_string(*r.replays) : std::string();
    case semitones: return r.semitones ? optionalText(std::int64_t{*r.semitones}, true) : std::string();
    case timbre: return r.timbre;
    case unfinished: return r.unfinished ? std::string(unfinishedMark) : std::string();
    default: return {};
  }
}

// A line with n tabs gives n + 1 fields, empty ones included. The fields are views into the line,
// so its text must outlive them.
void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return;
    line.remove_prefix(tab + 1);
  }
}

// Where each known column stands in the file's lines (npos when absent).
using ColumnPlaces = std::array<std::size_t, columnCount>;

std::optional<ColumnPlaces> placesFromHeader(std::string_view line) {
  ColumnPlaces places;
  places.fill(std::string_view::npos);
  std::vector<std::string_view> names;
  splitFields(line, names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Unknown names match nothing and are passed over; when a name occurs twice, its first place
    // counts.
    for (std::size_t c = 0; c < columnCount; ++c)
      if (names[i] == columnNames[c] && places[c] == std::string_view::npos) places[c] = i;
  }
  for (Column c : requiredColumns)
    if (places[c] == std::string_view::npos) return std::nullopt;
  return places;
}

// A field of the line that no known column is in.
constexpr std::uint8_t noColumn = columnCount;

// The column of each field of the file's lines, as its header names them,
// up to the last field a known column is in (noColumn for the others):
// the lines' fields after it are not looked at.
std::vector<std::uint8_t> columnsOfFields(const ColumnPlaces& places) {
  std::size_t last = 0;
  for (std::size_t place : places)
    if (place != std::string_view::npos) last = std::max(last, place);
  std::vector<std::uint8_t> columns(last + 1, noColumn);
  for (std::size_t c = 0; c < columnCount; ++c)
    if (places[c] != std::string_view::npos) columns[places[c]] = static_cast<std::uint8_t>(c);
  return columns;
}

// Each byte of `word` that is a tab, as its top bit (0x80); no other bit is
// set. Exact for every byte: no carry passes from one byte into the next.
std::uint64_t tabBytes(std::uint64_t word) {
  constexpr std::uint64_t tabs = 0x0909090909090909u, low7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t x = word ^ tabs;  // a tab's byte is zero now
  return ~(((x & low7) + low7) | x | low7);
}

// The place in its word of the first byte that tabBytes marked.
std::size_t firstMarked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  else
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

// The first byte that firstMarked found, unmarked.
std::uint64_t withoutFirst(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little)
    return marks & (marks - 1);
  else
    return marks & ~(std::uint64_t{0x80} << (56 - 8 * firstMarked(marks)));
}

// The line's fields by column; false when the line ends before the last
// field a known column is in. The tabs are found eight bytes at a time:
// this is where a long history's reading spends its time.
bool fieldsByColumn(std::string_view line, const std::vector<std::uint8_t>& columnOfField,
                    std::span<std::string_view> value) {
  const std::size_t needed = columnOfField.size();
  std::size_t field = 0, start = 0;
  // The field that ends at `end`; true when it was the last one needed.
  const auto ended = [&](std::size_t end) {
    if (columnOfField[field] != noColumn)
      value[columnOfField[field]] = std::string_view(line.data() + start, end - start);
    start = end + 1;
    return ++field == needed;
  };
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    for (std::uint64_t marks = tabBytes(wordAt<std::uint64_t>(line.data() + at)); marks != 0;
         marks = withoutFirst(marks))
      if (ended(at + firstMarked(marks))) return true;
  }
  for (; at < line.size(); ++at)
    if (line[at] == '\t' && ended(at)) return true;
  return ended(line.size());
}

// The line's record into `record` when it is one. `record` is the one
// before, kept from line to line with its strings; so is `value`, room for
// the line's field of each column (those the header lacks stay empty).
bool readRecord(std::string_view line, const std::vector<std::uint8_t>& columnOfField,
                std::span<std::string_view> value, HistoryRecord& record) {
  if (!fieldsByColumn(line, columnOfField, value)) return false;
  // The record before (its fields already checked) mostly shares the
  // quiz's date and notes; before the first record they are empty, which
  // no record's are.
  const bool sameDate = !value[date].empty() && sameText(value[date], record.date);
  const bool sameNotes = !value[notes].empty() && sameText(value[notes], record.notes);
  if ((!sameDate && !parseIsoDate(value[date])) || !isClockTime(value[time]) ||
      (!sameNotes && !isNotesInPlay(value[notes])) || teachingPlaceOf(value[note]) == 0)
    return false;
  if (value[octave].size() != 1 || value[octave][0] < '1' || value[octave][0] > '5') return false;
  const bool right = sameText(value[verdict], rightVerdict);
  if (!right && !sameText(value[verdict], wrongVerdict)) return false;
  int number = 0;
  if (!value[question].empty() && !positiveWhole(value[question], number)) return false;
  if (!sameDate) record.date.assign(value[date]);
  setText(record.time, value[time]);
  setText(record.pace, value[pace]);
  if (!sameNotes) record.notes.assign(value[notes]);
  record.question = number;
  setText(record.note, value[note]);
  record.octave = value[octave][0] - '0';
  unescapeInto(value[typed], record.typed);
  record.right = right;
  if (!readLaterColumns(value, record)) return false;
  return true;
}

}  // namespace

int teachingPlaceOf(std::string_view name) {
  // Every name of one letter, or a letter and "#", found at once: the
  // report asks this for each record.
  static const std::array<std::array<std::uint8_t, 128>, 2> byLetter = [] {
    std::array<std::array<std::uint8_t, 128>, 2> table{};
    for (int place = 1; place <= noteNamesFilled; ++place) {
      const std::string& n = teachingOrder()[static_cast<std::size_t>(place)];
      const auto letter = static_cast<unsigned char>(n[0]);
      if (letter < 128 && n.size() == 1) table[0][letter] = static_cast<std::uint8_t>(place);
      if (letter < 128 && n.size() == 2 && n[1] == '#') table[1][letter] = static_cast<std::uint8_t>(place);
    }
    return table;
  }();
  if (!name.empty() && name.size() <= 2 && static_cast<unsigned char>(name[0]) < 128 &&
      (name.size() == 1 || name[1] == '#')) {
    const int place = byLetter[name.size() - 1][static_cast<unsigned char>(name[0])];
    if (place != 0) return place;
  }
  const auto& names = teachingOrder();
  for (int place = 1; place <= noteNamesFilled; ++place)
    if (names[static_cast<std::size_t>(place)] == name) return place;
  return 0;
}

// Place 0 yields the empty string; a place beyond the table makes at() throw std::out_of_range.
const std::string& noteAtTeachingPlace(int place) { return teachingOrder().at(static_cast<std::size_t>(place)); }

const std::string& historyHeaderLine() {
  static const std::string header = [] {
    std::string line;
    for (std::size_t c = 0; c < columnCount; ++c) {
      if (!line.empty()) line += '\t';
      line += columnNames[c];
    }
    return line + '\n';
  }();
  return header;
}

std::string historyLines(const std::vector<HistoryRecord>& records) {
  std::string out;
  for (const HistoryRecord& r : records) {
    for (std::size_t c = 0; c < columnCount; ++c) {
      if (c > 0) out += '\t';
      out += fieldOf(r, c);
    }
    out += '\n';
  }
  return out;
}

std::optional<std::string_view> lackedColumn(std::string_view headerLine, const std::vector<HistoryRecord>& records) {
  std::vector<std::string_view> names;
  splitFields(headerLine, names);
  const auto has = [&names](Column c) { return std::find(names.begin(), names.end(), columnNames[c]) != names.end(); };
  const bool hasMode = has(mode), hasUnfinished = has(unfinished);
  for (const HistoryRecord& r : records) {
    if (!hasMode && isTrainingRecord(r)) return columnNames[mode];
    if (!hasUnfinished && r.unfinished) return columnNames[unfinished];
  }
  return std::nullopt;
}

std::optional<std::string> historyLinesIn(std::string_view headerLine, const std::vector<HistoryRecord>& records) {
  if (lackedColumn(headerLine, records)) return std::nullopt;
  std::vector<std::string_view> names;
  splitFields(headerLine, names);
  std::vector<std::size_t> columns;
  for (std::string_view name : names) {
    const auto known = std::find(columnNames.begin(), columnNames.end(), name);
    columns.push_back(static_cast<std::size_t>(known - columnNames.begin()));
  }
  std::string out;
  for (const HistoryRecord& r : records) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += '\t';
      out += fieldOf(r, columns[i]);
    }
    out += '\n';
  }
  return out;
}

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// A header's field as the message shows it: printable ASCII, every other
// byte as \xNN, and no more than 24 bytes of it.
std::string shown(std::string_view field) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < field.size() && i < 24; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + (field.size() > 24 ? "...\"" : "\"");
}

// What is wrong with a first line that is no header; nullopt when it is one.
std::optional<std::string> headerLineFault(std::string_view line, std::size_t lineNumber) {
  const std::string where = "line " + std::to_string(lineNumber);
  if (parseIsoDate(line.substr(0, line.find('\t'))))
    return where + ": a record where the header should be (the header line is missing)";
  std::vector<std::string_view> names;
  splitFields(line, names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].find('\0') != std::string_view::npos)
      return where + ", column " + std::to_string(i + 1) + ": a NUL byte in the header (" + shown(names[i]) + ")";
  }
  if (names.size() == 1 && line.find(',') != std::string_view::npos)
    return where + ": the header's columns are separated by commas, not tabs (" + shown(line) + ")";
  if (placesFromHeader(line)) return std::nullopt;
  std::string missing;
  for (Column c : requiredColumns) {
    if (std::find(names.begin(), names.end(), columnNames[c]) != names.end()) continue;
    missing += (missing.empty() ? "\"" : ", \"") + std::string(columnNames[c]) + "\"";
  }
  std::string unknown;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::find(columnNames.begin(), columnNames.end(), names[i]) != columnNames.end()) continue;
    unknown +=
        (unknown.empty() ? "" : ", ") + std::string("column ") + std::to_string(i + 1) + " is " + shown(names[i]);
  }
  return where + ": the header lacks the column" + (missing.find(',') != std::string::npos ? "s " : " ") + missing +
         " that a record needs" + (unknown.empty() ? std::string() : " (" + unknown + ")");
}

}  // namespace

std::string_view historyHeaderOf(std::string_view start) {
  if (start.substr(0, byteOrderMark.size()) == byteOrderMark) start.remove_prefix(byteOrderMark.size());
  while (!start.empty()) {
    const std::size_t end = start.find('\n');
    std::string_view line = start.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() || end == std::string_view::npos) return line;
    start.remove_prefix(end + 1);
  }
  return {};
}

std::optional<std::string> historyHeaderFault(std::string_view start, bool whole) {
  if (start.substr(0, byteOrderMark.size()) == byteOrderMark) start.remove_prefix(byteOrderMark.size());
  for (std::size_t lineNumber = 1; !start.empty(); ++lineNumber) {
    const std::size_t end = start.find('\n');
    if (end == std::string_view::npos && !whole)
      return "line " + std::to_string(lineNumber) + ": the header line is too long to be one";
    std::string_view line = start.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) return headerLineFault(line, lineNumber);
    if (end == std::string_view::npos) break;
    start.remove_prefix(end + 1);
  }
  return std::nullopt;
}

HistoryReader::HistoryReader(Take take) : take_(std::move(take)) {}

void HistoryReader::feed(std::string_view bytes) {
  while (!bytes.empty() && !headerFault_) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (end == std::string_view::npos) {
      // The line goes on in the next piece.
      if (pending_.size() + piece.size() > maxLineBytes) {
        overlong_ = true;
        pending_.clear();
      } else if (!overlong_) {
        pending_ += piece;
      }
      return;
    }
    if (overlong_) {
      ++lineNumber_;
      if (skipped_++ == 0) firstSkipped_ = lineNumber_;
      if (!haveHeader_)
        headerFault_ = "line " + std::to_string(lineNumber_) + ": the header line is too long to be one";
      overlong_ = false;
      pending_.clear();
    } else if (pending_.empty()) {
      line(piece);
    } else {
      pending_ += piece;
      line(pending_);
      pending_.clear();
    }
  }
}

void HistoryReader::line(std::string_view text) {
  ++lineNumber_;
  if (lineNumber_ == 1 && text.substr(0, byteOrderMark.size()) == byteOrderMark)
    text.remove_prefix(byteOrderMark.size());
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.empty()) return;
  // The first line is the header; the same header again further on is
  // where two programs created the file at the same moment.
  if (!haveHeader_) {
    headerFault_ = headerLineFault(text, lineNumber_);
    if (headerFault_) return;
    columnOfField_ = columnsOfFields(*placesFromHeader(text));
    fieldOfColumn_.assign(columnCount, std::string_view());
    headerStart_ = text.substr(0, text.find('\t'));
    haveHeader_ = true;
    return;
  }
  if (sameText(text.substr(0, headerStart_.size()), headerStart_) &&
      (text.size() == headerStart_.size() || text[headerStart_.size()] == '\t'))
    return;
  if (readRecord(text, columnOfField_, fieldOfColumn_, record_)) {
    take_(record_);
  } else if (skipped_++ == 0) {
    firstSkipped_ = lineNumber_;
  }
}

void HistoryReader::finish() {
  if (headerFault_) return;
  if (skipped_ > 0) {
    warnings_.push_back(std::to_string(skipped_) + (skipped_ == 1 ? " line is" : " lines are") +
                        " not a record and skipped (the first is line " + std::to_string(firstSkipped_) + ")");
  }
  if (!pending_.empty() || overlong_) {
    warnings_.push_back("line " + std::to_string(lineNumber_ + 1) +
                        " is cut short (no line end: another program may be writing it, or was stopped "
                        "while it did); skipped");
  }
  pending_.clear();
  overlong_ = false;
}

HistoryReading readHistory(std::string_view text) {
  HistoryReading reading;
  reading.records.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  HistoryReader reader([&reading](const HistoryRecord& r) { reading.records.push_back(r); });
  reader.feed(text);
  reader.finish();
  if (reader.headerFault()) {
    reading.headerFault = reader.headerFault();
    reading.records.clear();
    return reading;
  }
  reading.warnings = reader.warnings();
  return reading;
}

}  // namespace vorna
