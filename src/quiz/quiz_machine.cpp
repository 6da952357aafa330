/*
 * Joins the quiz's parts over the caller's ports and turns the exception that ends a run into a
 * QuizEnd.
 */
#include "quiz/quiz_machine.h"

#include "quiz/program_lines.h"
#include "runtime/program_control.h"
#include "runtime/run_time_error.h"

namespace vorna {

// Members are built in the header's declaration order, so queue exists before tones takes it.
QuizMachine::QuizMachine(QuizPorts ports)
    : program(breakKeys, quizProgramLines()),
      keys(ports.redirectedKeys),
      queue(ports.generator, ports.ticks),
      tones(queue, [this] { program.lineCheck(); }),
      lineInput(screen, keys, [this] { program.lineCheck(); }),
      services{screen, keys, lineInput, tones, program, random, ports.clock, ports.waits} {
  // A break or pause key wakes a line input, key poll or tone wait that
  // waits.
  breakKeys.setListener([this] {
    // Wakes both possible sleepers, since the listener does not know which wait is under way.
    keys.wake();
    queue.wakeWaiters();
  });
  program.onReset([this] { tones.resetTonePlayer(); });
}

QuizEnd QuizMachine::run(bool resetTonesFirst) {
  try {
    if (resetTonesFirst) tones.resetTonePlayer();
    // Never returns, so a result comes only from the handlers below.
    runQuiz(services);
  } catch (const ProgramEnd&) {
    return {ProgramEnding::normal, 0, program.failurePosition()};
  } catch (const ProgramBreak&) {
    return {ProgramEnding::breakKey, 0, program.failurePosition()};
  } catch (const RuntimeError& error) {
    return {ProgramEnding::errorReport, error.errorCode(), program.failurePosition()};
  }
}

}  // namespace vorna
