#include "app/training_command.h"

#include "app/history_file.h"
#include "app/session_clock.h"
#include "history/history_record.h"
#include "history/training_carry_over.h"

namespace vorna {

MasteryBounds masteryBoundsOf(const Settings& settings) {
  MasteryBounds bounds;
  bounds.minimumRate = settings.trainMasteryPercent / 100.0;
  bounds.maximumMedianMs = settings.trainMasterySeconds * 1000.0;
  return bounds;
}

TrainingStart trainingStartFromHistory(const std::string& path, const MasteryBounds& bounds) {
  TrainingCarryOver carry(bounds);
  const FileText file = readWholeFile(path);
  if (file.exists && !file.error) {
    for (const HistoryRecord& r : readHistory(file.text).records) carry.add(r);
  }
  return carry.start();
}

QuizEnd runTrainingCommand(QuizMachine& machine, const Settings& settings, bool resetTonesFirst,
                           TrainingObserver* observer, TrainingStart start) {
  TrainingOptions options;
  options.session = {settings.trainTrials, settings.trainMinutes};
  options.mastery = masteryBoundsOf(settings);
  options.seed = freshSessionSeed();
  options.start = std::move(start);
  SteadyTrainingTime time;
  return runTraining(machine, time, options, observer, resetTonesFirst);
}

}  // namespace vorna
