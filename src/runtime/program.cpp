#include "runtime/program.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/program_control.h"

namespace vorna {

Program::Program(BreakKeys& breakKeys, const LineNumberTable& lines) : breakKeys_(breakKeys), lines_(lines) {}

void Program::line(int number) {
  std::optional<std::uint16_t> position = lines_.positionOf(number);
  if (!position) throw std::logic_error("no program line " + std::to_string(number));
  // The check belongs to the new line: a break taken here is a break at the
  // start of this line, and an error from now on is reported under it.
  failurePosition_ = static_cast<std::uint16_t>(*position + 1);
  lineCheck();
}

void Program::lineCheck() {
  if (breakKeys_.waitWhilePausedThenTakeBreak()) throw ProgramBreak{};
}

void Program::onReset(std::function<void()> step) { resetSteps_.push_back(std::move(step)); }

void Program::resetProgramState() {
  for (const auto& step : resetSteps_) step();
}

void Program::restartProgram() {
  resetProgramState();
  throw ProgramRestart{};
}

void Program::endProgram() { throw ProgramEnd{}; }

}  // namespace vorna
