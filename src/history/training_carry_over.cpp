#include "history/training_carry_over.h"

#include <algorithm>
#include <optional>

namespace vorna {

namespace {

std::optional<int> pitchClassOfName(std::string_view name) {
  for (int pc = 0; pc < pitchClassCount; ++pc)
    if (pitchClassName(pc) == name) return pc;
  return std::nullopt;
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
  std::deque<TrialOutcome>& last = lastOfNote_[static_cast<std::size_t>(*pc)];
  last.push_back({*pc, answered, record.right, static_cast<double>(*record.responseMs)});
  if (last.size() > static_cast<std::size_t>(std::max(bounds_.window, 1))) last.pop_front();
  if (const std::optional<int> notes = wholeNotes(record.notes)) notesInPlay_ = std::max(notesInPlay_, *notes);
  ++trials_;
}

TrainingStart TrainingCarryOver::start() const {
  TrainingStart start;
  start.withHistory = true;
  for (const auto& last : lastOfNote_)
    for (const TrialOutcome& t : last) start.carried.add(t);
  start.notesInPlay = notesInPlay_;
  start.trialsRead = trials_;
  return start;
}

}  // namespace vorna
