/*
 * Judges from logged trials which notes are mastered and how many notes are in play. TrialLog
 * keeps the trials per note, standingOf reduces a note's latest ones to a rate and a median time,
 * and notesInPlayFor widens the set while every note in it is mastered.
 */
#include "training/mastery.h"

#include <algorithm>

namespace vorna {

std::optional<double> medianOf(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n % 2 == 1) return values[n / 2];
  return (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

NoteStanding standingOf(std::span<const TrialOutcome> trialsOfNote, const MasteryBounds& bounds) {
  const std::size_t window = static_cast<std::size_t>(std::max(bounds.window, 1));
  const std::span<const TrialOutcome> last =
      trialsOfNote.size() > window ? trialsOfNote.subspan(trialsOfNote.size() - window) : trialsOfNote;
  NoteStanding standing;
  std::vector<double> rightTimes;
  for (const TrialOutcome& t : last) {
    ++standing.trials;
    // Only right answers give times, so slow misses do not raise the median; with none right there
    // is no median and no mastery.
    if (t.right) {
      ++standing.right;
      rightTimes.push_back(t.responseMs);
    }
  }
  if (standing.trials > 0) standing.rate = static_cast<double>(standing.right) / standing.trials;
  standing.medianMs = medianOf(std::move(rightTimes));
  // A note with fewer trials than the window is not mastered, even if all were right.
  standing.mastered = last.size() == window && standing.rate >= bounds.minimumRate && standing.medianMs &&
                      *standing.medianMs <= bounds.maximumMedianMs;
  return standing;
}

void TrialLog::add(const TrialOutcome& trial) {
  // at() throws on a pitch class out of range before all_ is touched, so neither list gets the
  // trial.
  byNote_.at(static_cast<std::size_t>(trial.pitchClass)).push_back(trial);
  all_.push_back(trial);
}

const std::vector<TrialOutcome>& TrialLog::of(int pitchClass) const {
  return byNote_.at(static_cast<std::size_t>(pitchClass));
}

NoteStanding TrialLog::standing(int pitchClass, const MasteryBounds& bounds) const {
  return standingOf(of(pitchClass), bounds);
}

int notesInPlayFor(const TrialLog& log, const MasteryBounds& bounds, int atLeast) {
  int n = std::clamp(atLeast, firstNotesInPlay, pitchClassCount);
  // Worked out afresh from the log, so the count can shrink again when an earlier note loses its
  // mastery.
  while (n < pitchClassCount) {
    for (int i = 0; i < n; ++i)
      if (!log.standing(teachingOrder()[static_cast<std::size_t>(i)], bounds).mastered) return n;
    ++n;
  }
  return n;
}

}  // namespace vorna
