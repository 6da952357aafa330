#pragma once
// `vorna --train`: the training session on the program's quiz machine,
// with the bounds of the settings, the monotonic clock for its times and
// a fresh seed for its draws.

#include "platform/settings.h"
#include "quiz/quiz_machine.h"

namespace vorna {

// Runs the session on machine's parts until it ends; resetTonesFirst as
// for QuizMachine::run.
QuizEnd runTrainingCommand(QuizMachine& machine, const Settings& settings, bool resetTonesFirst);

}  // namespace vorna
