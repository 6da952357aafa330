#pragma once
// Asks the terminal about its defaults at start (terminal_answers.h): only
// while the keyboard is the terminal, in raw mode, before the keyboard
// reader starts, since the answers come as input.

#include <chrono>
#include <string>

#include "console/terminal_answers.h"
#include "platform/system/steady_time.h"
#include "platform/terminal/terminal.h"

namespace vorna {

// The wait for the answers: long enough for a terminal on the same machine
// or a near one, short enough that a silent terminal does not hold up the
// start noticeably.
inline constexpr std::chrono::milliseconds answerWait{200};

// Writes the questions and reads the answers until the last has come or
// the wait is over. Bytes read that are no answer (keys typed meanwhile)
// are appended to typedAhead, in order. Without a keyboard terminal nothing
// is asked and nothing is known. The wait is measured on time.
TerminalAnswers askTerminal(Terminal& terminal, std::string& typedAhead, std::chrono::milliseconds wait = answerWait,
                            SteadyTime& time = systemSteadyTime());

}  // namespace vorna
