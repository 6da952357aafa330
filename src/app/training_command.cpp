#include "app/training_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "app/history_file.h"
#include "history/history_record.h"
#include "history/training_carry_over.h"
#include "platform/steady_time.h"

namespace vorna {

namespace {

// The monotonic clock in milliseconds. The response time runs from when
// the note is queued, which the queue starts at once while it is silent.
class SteadyTrainingTime : public TrainingTime {
 public:
  std::int64_t nowMs() override { return steadyMilliseconds(); }
};

}  // namespace

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(systemSteadyTime().now().time_since_epoch()).count();
}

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
  // A fresh seed each run, from the clock and the process: nothing that
  // can fail at start.
  options.seed = static_cast<std::uint64_t>(systemSteadyTime().now().time_since_epoch().count()) ^
                 (static_cast<std::uint64_t>(::getpid()) << 40);
  options.start = std::move(start);
  SteadyTrainingTime time;
  return runTraining(machine, time, options, observer, resetTonesFirst);
}

}  // namespace vorna
