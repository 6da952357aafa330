#pragma once
// What an onlooker of a training session or a pitch test is told: each
// judged trial and the run's end. The session runs the same with or without one; an
// observer only reads and must not throw.

#include <cstdint>
#include <string>

#include "training/mastery.h"

namespace vorna {

struct TrainingTrial {
  int number = 0;      // 1, 2, ... in the session
  int pitchClass = 0;  // the note played
  int octave = 0;      // 1..5
  std::string typed;   // the answer as typed (Shift-JIS)
  int answeredPitchClass = 0;
  bool right = false;
  int semitones = 0;  // typed minus right, the shorter way; 0 when right
  std::int64_t responseMs = 0;
  int replays = 0;      // times the note was played again before the answer
  int notesInPlay = 0;  // when the note was drawn
};

class TrainingObserver {
 public:
  virtual ~TrainingObserver() = default;
  // The trial's note is about to be played for the first time: every note
  // before it has started.
  virtual void notePlaying() {}
  // Right after the verdict, before its feedback sounds (in a test, which
  // shows no verdict, right after the answer).
  virtual void trialJudged(const TrainingTrial& trial) = 0;
  // The end screen begins (not after a break): every trial of the session.
  virtual void sessionEnded(const TrialLog& log) = 0;
};

}  // namespace vorna
