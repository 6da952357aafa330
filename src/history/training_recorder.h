#pragma once
// Takes the history's records from a training session or a pitch test:
// one per judged trial (mode "train" or "test", with its response time,
// replays and signed error), handed on together at the end screen, or by
// the program after a break or an error: every trial done is kept, the
// session's end or not.

#include <string>
#include <string_view>
#include <vector>

#include "history/history_record.h"
#include "history/quiz_recorder.h"
#include "training/training_observer.h"

namespace vorna {

// The record of one trial (date and time left empty) under the mode given.
HistoryRecord recordOfTrial(const TrainingTrial& trial, std::string_view mode = trainMode);

class TrainingRecorder : public TrainingObserver {
 public:
  // mode: trainMode for a training session, testMode for a pitch test.
  TrainingRecorder(QuizRecorder::Now now, QuizRecorder::Append append, std::string_view mode = trainMode)
      : now_(std::move(now)), append_(std::move(append)), mode_(mode) {}

  void trialJudged(const TrainingTrial& trial) override;
  void sessionEnded(const TrialLog& log) override;

  // Hands on the trials not handed on yet, all with the date and time of
  // now; nothing when there are none.
  void flush();

 private:
  QuizRecorder::Now now_;
  QuizRecorder::Append append_;
  std::string mode_;
  std::vector<HistoryRecord> records_;
};

}  // namespace vorna
