#pragma once
// Takes the history's records from the quiz as it runs: one per judged
// answer, handed on together once the results are reached. A quiz that
// ends before its results hands on nothing.

#include <functional>
#include <string>
#include <vector>

#include "history/history_record.h"
#include "quiz/quiz_observer.h"

namespace vorna {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// The record of the answer just judged (date and time left empty):
// expectedName, octave, the typed and the folded answer, the pace digit
// and the notes in play from the state.
HistoryRecord recordOfAnswer(const QuizState& state);

class QuizRecorder : public QuizObserver {
 public:
  using Now = std::function<LocalDateTime()>;
  // Gets the records of one completed quiz, to be written at once.
  using Append = std::function<void(const std::vector<HistoryRecord>&)>;

  QuizRecorder(Now now, Append append) : now_(std::move(now)), append_(std::move(append)) {}

  void answerJudged(const QuizState& state) override;
  void resultsReached(const QuizState& state) override;

 private:
  Now now_;
  Append append_;
  std::vector<HistoryRecord> records_;
};

}  // namespace vorna
