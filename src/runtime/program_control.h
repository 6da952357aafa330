#pragma once
// The ways the quiz's flow of control leaves its steps. They are thrown,
// not returned, and deliberately do not derive from std::exception so that
// no handler for ordinary failures can swallow them.

namespace vorna {

// restartProgram: the program state has been reset; the quiz begins again
// at its first step. Caught by the quiz driver's outer loop.
struct ProgramRestart {};

// endProgram: the normal end (also the end of redirected input in a key
// poll). The end sequence runs without the closing prompt; exit status 0.
struct ProgramEnd {};

// A break taken by lineCheck: the keys waiting are discarded, "*Break*" is
// written at the cursor and the end sequence runs with the closing prompt.
struct ProgramBreak {};

}  // namespace vorna
