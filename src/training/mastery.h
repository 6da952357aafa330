#pragma once
// When a note is mastered, and which notes are in play.
//
// A note is mastered when its last `window` trials are all there, at least
// `minimumRate` of them were right, and the median response time of those
// right answers is at most `maximumMedianMs`. Fewer trials than the window
// are never mastered: two right answers are not yet a skill.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "training/note_names.h"

namespace vorna {

struct MasteryBounds {
  int window = 20;
  double minimumRate = 0.9;
  double maximumMedianMs = 2000.0;
};

// One judged trial of a note.
struct TrialOutcome {
  int pitchClass = 0;
  int answeredPitchClass = 0;  // what was typed; equals pitchClass when right
  bool right = false;
  double responseMs = 0.0;
};

// A note's figures over its last window of trials.
struct NoteStanding {
  int trials = 0;  // in the window (at most window)
  int right = 0;
  double rate = 0.0;               // right / trials; 0 without trials
  std::optional<double> medianMs;  // of the right answers; none without one
  bool mastered = false;
};

// The median (the mean of the middle two for an even count); none when
// empty.
std::optional<double> medianOf(std::vector<double> values);

// The standing of one note from its trials, oldest first (only the last
// bounds.window count).
NoteStanding standingOf(std::span<const TrialOutcome> trialsOfNote, const MasteryBounds& bounds);

// Per note, its trials in order, oldest first.
class TrialLog {
 public:
  void add(const TrialOutcome& trial);
  const std::vector<TrialOutcome>& of(int pitchClass) const;
  NoteStanding standing(int pitchClass, const MasteryBounds& bounds) const;
  // Every trial in order, all notes.
  const std::vector<TrialOutcome>& all() const { return all_; }

 private:
  std::array<std::vector<TrialOutcome>, pitchClassCount> byNote_;
  std::vector<TrialOutcome> all_;
};

inline constexpr int firstNotesInPlay = 2;

// How many notes of the teaching order are in play: `atLeast` (a note
// once in play stays in play, however it fares later; the first two at
// the start), and one more for as long as every note in play is mastered
// (all twelve at most).
int notesInPlayFor(const TrialLog& log, const MasteryBounds& bounds, int atLeast = firstNotesInPlay);

}  // namespace vorna
