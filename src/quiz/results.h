#pragma once
// The notes-in-play row, the results screen and the grade.

#include <string>

#include "quiz/quiz_services.h"
#include "quiz/quiz_state.h"
#include "runtime/single.h"

namespace vorna {

// Program lines 110 to 137: in colour 2, the label and, for each note 1 to
// notesInPlay, the name right-aligned in a 5-column field. Prints at the
// cursor and ends without a new line.
void printNotesInPlayRow(QuizServices& services, const QuizState& state);

// floor(correct / (correct + wrong) x 100), each step a single operation:
// 7 of 10 gives 70, 53 of 100 gives 52.
Single overallRateOf(Single correct, Single wrong);

// floor(1 / notesInPlay x 100): the rate of guessing, in whole percent.
Single rateUnitOf(Single notesInPlay);

// floor(overallRate / rateUnit).
Single gradeStepOf(Single overallRate, Single rateUnit);

// The first row that matches: step > 10 "Ａ特", > 8 "Ａ", > 5 "Ｂ", > 3 "Ｃ",
// > 1 "Ｄ", = 1 "Ｅ", otherwise "（不可）".
const std::string& gradeLabelOf(Single gradeStep);

// Program lines 520 to 679: the end-of-quiz line, 18 waits and empty lines
// that scroll the quiz away, the table on rows 7 to 11, the overall line on
// row 13 and, once at least 5 answers were judged, the grade on row 15.
void showResults(QuizServices& services, QuizState& state);

}  // namespace vorna
