#pragma once
// `vorna --train`: the training session on the program's quiz machine,
// with the bounds of the settings, the monotonic clock for its times, a
// fresh seed for its draws, and with a history the training it holds.

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings.h"
#include "quiz/quiz_machine.h"
#include "tone/heard_position.h"
#include "training/training_observer.h"
#include "training/training_session.h"

namespace vorna {

// Where a session starts from the history at `path` (its training
// records' last trials per note and notes in play). Read record by record
// as the file is; a history that is missing, cannot be read or has no
// readable header carries nothing over (still a session with a history,
// as its trials will be kept).
TrainingStart trainingStartFromHistory(const std::string& path, const MasteryBounds& bounds);

// The mastery bounds of the settings.
MasteryBounds masteryBoundsOf(const Settings& settings);

// Runs the session on machine's parts until it ends; resetTonesFirst as
// for QuizMachine::run. `observer` (may be null) is told every trial.
QuizEnd runTrainingCommand(QuizMachine& machine, const Settings& settings, bool resetTonesFirst,
                           TrainingObserver* observer, TrainingStart start, const HeardPosition* heard = nullptr);

}  // namespace vorna
