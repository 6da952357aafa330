/*
 * Counts one judged question and reports whether the question loop is to stop.
 */
#include "quiz/question_count.h"

namespace vorna {

bool countQuestion(QuizState& state) {
  const Single before = state.questionsAsked;
  state.questionsAsked = before + Single(1);
  return state.questionsAsked >= state.questionTarget || state.questionsAsked == before;
}

}  // namespace vorna
