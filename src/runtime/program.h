#pragma once
// Program lines, the line check, reset, restart and the normal end.

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/break_keys.h"
#include "runtime/line_numbers.h"

namespace vorna {

class Program {
 public:
  // lines: the program's lines, which outlive it.
  Program(BreakKeys& breakKeys, const LineNumberTable& lines);

  // The start of program line `number`: the line check runs, then a
  // run-time error raised from here on is reported under this line.
  // An unknown line number is a programming error (std::logic_error).
  void line(int number);

  // The break and pause check: holds the program while paused; throws
  // ProgramBreak when a break is pending. Also run by every wait that finds
  // nothing to do (line input, tone waits).
  void lineCheck();

  // The position in the program's statements just after the statement that
  // is running: what an error report looks up in the LineNumberTable.
  // 0 before the first program line.
  std::uint16_t failurePosition() const { return failurePosition_; }
  const LineNumberTable& lines() const { return lines_; }

  // resetProgramState runs the registered steps in the order registered
  // (the tone player's reset first, then the quiz's variables).
  void onReset(std::function<void()> step);
  void resetProgramState();

  // resetProgramState, then throws ProgramRestart.
  [[noreturn]] void restartProgram();
  // Throws ProgramEnd: the normal end.
  [[noreturn]] void endProgram();

 private:
  BreakKeys& breakKeys_;
  const LineNumberTable& lines_;
  std::vector<std::function<void()>> resetSteps_;
  std::uint16_t failurePosition_ = 0;
};

}  // namespace vorna
