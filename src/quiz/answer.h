#pragma once
// The answer: entry at row 13, folding, judgement, the verdict and the
// tally line.

#include <string>
#include <string_view>

#include "quiz/quiz_services.h"
#include "quiz/quiz_state.h"

namespace vorna {

// Folding decided by the first byte alone: a first byte below 75 ("K")
// leaves the answer as typed; otherwise the answer becomes the one byte of
// code k - 32, followed by "#" when the typed answer's last byte is "#"
// (so "f #" and "ff#" give "F#", "fis" gives "F"; upper-case K..Z and the
// first byte of a full-width character fold the same mechanical way).
std::string foldAnswer(std::string_view typed);

// Program lines 360 to 380: asks at (13, 2) with the prompt until the
// answer is not empty, folds it, compares it byte for byte with
// state.expectedName, prints the verdict at (13, 16) and counts it in the
// tallies of state.noteIndex.
void askAndJudge(QuizServices& services, QuizState& state);

// Program lines 730 and 740: at (23, 25) 40 blanks, "OK:", correctCount,
// "  MISS:", wrongCount and a new line. Both tallies below 10 end it in
// column 80; a tally of 10 or more runs it onto row 24 and its new line
// scrolls the window.
void showTallyLine(QuizServices& services, const QuizState& state);

}  // namespace vorna
