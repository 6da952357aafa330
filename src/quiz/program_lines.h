#pragma once
// The quiz's program lines: the LineNumberTable of its 95 lines (10 .. 750)
// that the line check and the error reports go by.

#include "runtime/line_numbers.h"

namespace vorna {

const LineNumberTable& quizProgramLines();

}  // namespace vorna
