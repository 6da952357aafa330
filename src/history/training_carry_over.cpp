#include "history/training_carry_over.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace vorna {

namespace {

// The pitch class of a note name as the history holds it ("C" .. "B",
// sharps "#"), found at once: the training's start asks it for every
// record of a long history.
std::optional<int> pitchClassOfName(std::string_view name) {
  // By the name's letter, [0] alone and [1] with "#"; -1 where none.
  static const std::array<std::array<std::int8_t, 128>, 2> byLetter = [] {
    std::array<std::array<std::int8_t, 128>, 2> table{};
    for (auto& row : table) row.fill(-1);
    for (int pc = 0; pc < pitchClassCount; ++pc) {
      const std::string_view n = pitchClassName(pc);
      const auto letter = static_cast<unsigned char>(n[0]);
      if (letter < 128 && (n.size() == 1 || (n.size() == 2 && n[1] == '#')))
        table[n.size() - 1][letter] = static_cast<std::int8_t>(pc);
    }
    return table;
  }();
  if (name.empty() || name.size() > 2 || static_cast<unsigned char>(name[0]) >= 128 ||
      (name.size() == 2 && name[1] != '#'))
    return std::nullopt;
  const int pc = byLetter[name.size() - 1][static_cast<unsigned char>(name[0])];
  if (pc < 0) return std::nullopt;
  return pc;
}

// The notes in play of a training record: a whole number 2..12.
std::optional<int> wholeNotes(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < firstNotesInPlay || n > pitchClassCount) return std::nullopt;
  return n;
}

}  // namespace

void TrainingCarryOver::add(const HistoryRecord& record) {
  if (!isTrainingRecord(record)) return;
  const std::optional<int> pc = pitchClassOfName(record.note);
  // A trial without its time cannot count toward mastery.
  if (!pc || !record.responseMs) return;
  int answered = *pc;
  if (!record.right) {
    // The note typed, by the signed error; a miss that lacks it counts as
    // wrong without a confusion.
    if (record.semitones && *record.semitones != 0)
      answered = ((*pc + *record.semitones) % pitchClassCount + pitchClassCount) % pitchClassCount;
  }
  LastTrials& last = lastOfNote_[static_cast<std::size_t>(*pc)];
  const TrialOutcome trial{*pc, answered, record.right, static_cast<double>(*record.responseMs)};
  if (last.ring.size() < static_cast<std::size_t>(std::max(bounds_.window, 1))) {
    last.ring.push_back(trial);
  } else {
    last.ring[last.oldest] = trial;
    if (++last.oldest == last.ring.size()) last.oldest = 0;
  }
  if (const std::optional<int> notes = wholeNotes(record.notes)) notesInPlay_ = std::max(notesInPlay_, *notes);
  ++trials_;
}

TrainingStart TrainingCarryOver::start() const {
  TrainingStart start;
  start.withHistory = true;
  for (const LastTrials& last : lastOfNote_) {
    for (std::size_t i = last.oldest; i < last.ring.size(); ++i) start.carried.add(last.ring[i]);
    for (std::size_t i = 0; i < last.oldest; ++i) start.carried.add(last.ring[i]);
  }
  start.notesInPlay = notesInPlay_;
  start.trialsRead = trials_;
  return start;
}

}  // namespace vorna
