#pragma once
// Everything the quiz calls: the console, the tone player and the run-time
// services. The program's start-up builds these and hands them to runQuiz.

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "quiz/quiz_observer.h"
#include "quiz/quiz_options.h"
#include "runtime/clock_text.h"
#include "runtime/program.h"
#include "runtime/random.h"
#include "runtime/wait_timer.h"
#include "tone/tone_player.h"

namespace vorna {

struct QuizServices {
  TextScreen& screen;
  KeyboardQueue& keys;
  LineInput& lineInput;
  TonePlayer& tones;
  Program& program;
  RandomGenerator& random;
  Clock& clock;
  WaitTimer& waits;
  // Told of every judged answer and of the results; none when null.
  QuizObserver* observer = nullptr;
  // How the quiz is played; the defaults are plain vorna's.
  QuizOptions options;
};

// Runs the quiz from its first step. Returns only by throwing: ProgramEnd
// (the normal end), ProgramBreak, or a RuntimeError to be reported.
// ProgramRestart is handled inside: the quiz begins again at its first step.
[[noreturn]] void runQuiz(QuizServices& services);

}  // namespace vorna
