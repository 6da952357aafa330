#pragma once
// What an onlooker of the quiz is told: each judged answer and the moment
// the results are reached. The quiz runs the same with or without one; an
// observer only reads the state and must not throw.

#include "quiz/quiz_state.h"

namespace vorna {

class QuizObserver {
 public:
  virtual ~QuizObserver() = default;
  // A question is about to be drawn and its note queued: every note
  // before it has started.
  virtual void questionDrawing(const QuizState&) {}
  // The question's note has just been queued (it sounds at once), before
  // the answer prompt: octave and expectedName hold the new question.
  virtual void questionPlayed(const QuizState&) {}
  // Right after the verdict: octave, noteIndex, expectedName, typedAnswer
  // and the folded answer hold the question just judged.
  virtual void answerJudged(const QuizState& state) = 0;
  // The last question has been judged and the results screen begins.
  virtual void resultsReached(const QuizState& state) = 0;
};

}  // namespace vorna
