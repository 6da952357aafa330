#pragma once
// When the question loop ends.
//
// The loop is meant to end when questionsAsked equals questionTarget. A
// target with a fraction (5.5) is never equalled, and neither is one of
// 2^24 and above, where adding 1 to the Single counter no longer changes it
// (2^24 + 1 rounds back to 2^24). So the loop ends once questionsAsked
// reaches or passes questionTarget, or when counting a question leaves
// questionsAsked unchanged: 5.5 ends after 6 questions, 2^24 and every
// larger target after 2^24 questions.

#include "quiz/quiz_state.h"

namespace vorna {

// Adds 1 to state.questionsAsked; true when that was the last question.
bool countQuestion(QuizState& state);

}  // namespace vorna
