#pragma once
// Takes the history's records from the quiz as it runs: one per judged
// answer (mode "quiz", with its response time), handed on together once
// the results are reached. A quiz that ends before its results hands on
// nothing. Only the observer's events are timed: the quiz's screens and
// timing are its own.

#include <cstdint>
#include <functional>
#include <optional>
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

  // Milliseconds on a monotonic clock: each answer's response time runs
  // from its note's queueing to its verdict. Without it the records carry
  // none.
  using SteadyMs = std::function<std::int64_t()>;

  QuizRecorder(Now now, Append append, SteadyMs steadyMs = {})
      : now_(std::move(now)), append_(std::move(append)), steadyMs_(std::move(steadyMs)) {}

  void questionPlayed(const QuizState& state) override;
  void answerJudged(const QuizState& state) override;
  void resultsReached(const QuizState& state) override;

 private:
  Now now_;
  Append append_;
  SteadyMs steadyMs_;
  std::optional<std::int64_t> playedMs_;
  std::vector<HistoryRecord> records_;
};

// Gives every record the local date and time `at`: a quiz's or a
// session's records all carry the moment they were written.
void stampWithLocalTime(std::vector<HistoryRecord>& records, const LocalDateTime& at);

}  // namespace vorna
