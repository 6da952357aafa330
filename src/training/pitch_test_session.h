#pragma once
// The pitch test on the quiz machine's parts: a run of trials without
// feedback. Each trial plays the quiz's four interference notes, waits as
// the quiz does after an answer, then plays one of the notes tested at
// one of the quiz's five octaves (or at the one octave held out); the
// answer is read as in the training (the same names, Enter alone plays
// the note again, "Q" ends the run early) and the next trial follows
// with no verdict and no tally. Each round of as many trials as notes
// tested asks every note once, in a shuffled order. The end screen gives
// per note the rate, the median response time and the mean absolute
// error in semitones, and the whole against guessing.

#include <cstdint>
#include <optional>

#include "quiz/quiz_machine.h"
#include "tone/timbre.h"
#include "training/training_session.h"

namespace vorna {

struct PitchTestOptions {
  int trials = 24;
  int notes = 12;                  // the first `notes` of the teaching order, 2..12
  std::optional<int> octave;       // held out: every note at this octave 1..5
  Timbre timbre = Timbre::square;  // shown on the screens; the caller sounds it
  std::uint64_t seed = 0;          // of the test's own draws
};

// Runs a test to its end screen and the key after it. Returns only by
// throwing, as runTrainingSession. The observer (in services) is told
// each trial as it is answered and the end; notesInPlay of a trial is the
// number of notes tested.
[[noreturn]] void runPitchTestSession(TrainingServices& services, const PitchTestOptions& options);

// The test on a quiz machine's parts, its end told as the quiz's is.
// resetTonesFirst as for QuizMachine::run.
QuizEnd runPitchTest(QuizMachine& machine, TrainingTime& time, const PitchTestOptions& options,
                     TrainingObserver* observer, bool resetTonesFirst = true);

}  // namespace vorna
