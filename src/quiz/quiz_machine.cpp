/*
 * Wires the quiz's parts together and turns the exception that ends a run into a QuizEnd. Posted
 * keys only wake waiting code; a later line check takes the break. The callbacks capture this, so
 * the machine must outlive their use.
 */
#include "quiz/quiz_machine.h"

#include "quiz/program_lines.h"
#include "runtime/program_control.h"
#include "runtime/run_time_error.h"

namespace vorna {

namespace {

TonePath makeTonePath(const QuizPorts& ports, std::function<void()> lineCheck) {
  // One port without the other also selects the tone path's own sample clock.
  if (ports.generator == nullptr || ports.ticks == nullptr) return TonePath(std::move(lineCheck));
  return TonePath(*ports.generator, *ports.ticks, std::move(lineCheck));
}

}  // namespace

QuizMachine::QuizMachine(QuizPorts ports, QuizObservers observers, QuizOptions options)
    : program(breakKeys, quizProgramLines()),
      keys(ports.redirectedKeys),
      tonePath(makeTonePath(ports, [this] { program.lineCheck(); })),
      lineInput(screen, keys, [this] { program.lineCheck(); }),
      services{screen, keys, lineInput, tones, program, random, ports.clock, ports.waits, observers.quiz, options} {
  // A break or pause key wakes a line input, key poll or tone wait that
  // waits.
  breakKeys.setListener([this] {
    // Runs on the posting thread; without it, a sleeping continue prompt would miss a break until
    // another key came.
    keys.wake();
    queue.wakeWaiters();
  });
  program.onReset([this] { tones.resetTonePlayer(); });
}

QuizEnd QuizMachine::run(bool resetTonesFirst) {
  try {
    if (resetTonesFirst) tones.resetTonePlayer();
    // Never returns normally, so every QuizEnd comes from a catch below.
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
