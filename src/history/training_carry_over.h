#pragma once
// What a training session carries over from the history: each note's last
// window of training trials and the notes in play, read record by record
// so that a long history is never held whole. Quiz records are passed over.

#include <array>
#include <cstddef>
#include <vector>

#include "history/history_record.h"
#include "training/mastery.h"
#include "training/training_session.h"

namespace vorna {

class TrainingCarryOver {
 public:
  explicit TrainingCarryOver(const MasteryBounds& bounds) : bounds_(bounds) {}

  // One record of the history, in the file's order (oldest first).
  void add(const HistoryRecord& record);

  // The start of a session with a history: its trials in a log, and the
  // notes in play, the most any of its trials had (a note once in play
  // stays in play).
  TrainingStart start() const;

 private:
  // A note's last window of trials, as a ring: once full, each trial
  // takes the place of the oldest.
  struct LastTrials {
    std::vector<TrialOutcome> ring;
    std::size_t oldest = 0;
  };

  MasteryBounds bounds_;
  std::array<LastTrials, pitchClassCount> lastOfNote_;
  int notesInPlay_ = firstNotesInPlay;
  int trials_ = 0;
};

}  // namespace vorna
