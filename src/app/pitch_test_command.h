#pragma once
// `vorna --test`: the pitch test on the program's quiz machine, with the
// trials, notes and held-out octave of the settings, the monotonic clock
// for its times and a fresh seed for its draws.

#include "app/settings.h"
#include "quiz/quiz_machine.h"
#include "training/pitch_test_session.h"
#include "training/training_observer.h"

#include "tone/heard_position.h"

namespace vorna {

// The options of a test from the settings (all but the seed).
PitchTestOptions pitchTestOptionsOf(const Settings& settings);

// Runs the test on machine's parts until it ends; resetTonesFirst as for
// QuizMachine::run. The observer, when given, is told every answered
// trial and the end (the records of mode "test").
QuizEnd runPitchTestCommand(QuizMachine& machine, const Settings& settings, TrainingObserver* observer,
                            bool resetTonesFirst, const HeardPosition* heard = nullptr);

}  // namespace vorna
