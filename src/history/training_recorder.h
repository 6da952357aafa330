#pragma once
// Takes the history's records from a training session or a pitch test:
// one per judged trial (mode "train" or "test", with its response time,
// replays and signed error), handed on together at the end screen, or by
// the program after a break, an error or an ending signal: every trial
// done is kept, the session's end or not. Each record names the timbre
// its note was first played in.
//
// Threads: the observer's events come on the session's thread; flush may
// come from another (the signal thread at an ending signal). Each runs
// under the recorder's lock, the hand-on included.

#include <mutex>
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
  TrainingRecorder(QuizRecorder::Now now, QuizRecorder::Append append, std::string_view mode = trainMode,
                   NoteTimbreSource timbres = {})
      : now_(std::move(now)), append_(std::move(append)), mode_(mode), timbres_(std::move(timbres)) {}

  void notePlaying() override;
  void trialJudged(const TrainingTrial& trial) override;
  void sessionEnded(const TrialLog& log) override;

  // Hands on the trials not handed on yet, all with the date and time of
  // now; nothing when there are none. Any thread.
  void flush();

 private:
  void completeTimbre();

  QuizRecorder::Now now_;
  QuizRecorder::Append append_;
  std::string mode_;
  NoteTimbreSource timbres_;
  std::mutex mutex_;  // guards records_
  std::vector<HistoryRecord> records_;
};

}  // namespace vorna
