#pragma once
// The fakes the training's and the pitch test's session tests run beside
// the quiz rig: a clock that moves a fixed step on every reading, an
// observer that keeps every judged trial, and a watcher of the rows the
// feedback is shown in.

#include <cstdint>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "training/mastery.h"
#include "training/training_observer.h"
#include "training/training_session.h"

namespace vorna::test {

// Moves stepMs on every reading; the first reading is stepMs.
class SteppingTime : public TrainingTime {
 public:
  static constexpr std::int64_t stepMs = 700;
  std::int64_t nowMs() override { return now_ += stepMs; }

 private:
  std::int64_t now_ = 0;
};

class RecordingObserver : public TrainingObserver {
 public:
  void trialJudged(const TrainingTrial& trial) override { trials.push_back(trial); }
  void sessionEnded(const TrialLog& log) override { endedWith = static_cast<int>(log.all().size()); }
  std::vector<TrainingTrial> trials;
  int endedWith = -1;
};

// Every text rows 13 to 20 showed, in order, in UTF-8 without trailing
// blanks.
class RowWatcher : public ScreenObserver {
 public:
  void screenChanged(const TextScreen& screen) override {
    for (int row = 13; row <= 20; ++row) {
      std::string text = screen.rowText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    }
  }
  bool showed(const std::string& text) const {
    for (const std::string& s : shown)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> shown;
};

}  // namespace vorna::test
