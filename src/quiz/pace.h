#pragma once
// The pace factor and the quiz's counted waits.
//
// A wait counts from 1 up to a limit computed once, in single precision,
// when the wait begins; the counter is a Single that runs while it is not
// above the limit, so a limit L >= 1 takes floor(L) steps and a limit below
// 1 takes none. The steps themselves are passed by the WaitTimer.

#include <cstdint>
#include <string_view>

#include "quiz/quiz_services.h"
#include "quiz/quiz_state.h"
#include "runtime/single.h"

namespace vorna {

// The limits of the waits, in units; all but the opening's are scaled by
// the pace factor.
inline constexpr int openingStepUnits = 300;       // before each colour step
inline constexpr int beforeQuestionUnits = 20000;  // before each question's tone
inline constexpr int afterAnswerUnits = 15000;     // after the tally line and after the interference notes
inline constexpr int resultsLineUnits = 2000;      // before each of the results screen's 18 empty lines

// The pace when the opening runs out without a digit key.
inline constexpr Single defaultPace = Single::exactly(1.5f);

// The pace for a key of numeric value v: v x 0.3 in double precision, with
// 0.3 the single 0.3 widened to double, stored as a Single.
Single paceForKeyValue(double v);

// The opening's pick: when the numeric value of the polled key's text is
// not 0, sets state.paceFactor from it and returns true; otherwise changes
// nothing and returns false.
bool pickPace(QuizState& state, std::string_view keyText);

// The limit of a scaled wait: units x paceFactor, one single operation.
Single scaledLimit(int units, Single paceFactor);

// How many steps a wait with this limit takes: floor(limit) for a limit of
// at least 1, otherwise 0 (the quiz's limits stay far below 2^32; larger
// ones are capped there).
std::uint32_t waitStepsFor(Single limit);

// Runs one counted wait.
void waitUnits(WaitTimer& timer, Single limit);

}  // namespace vorna
