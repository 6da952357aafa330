#include "app/training_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "platform/steady_time.h"
#include "training/training_session.h"

namespace vorna {

namespace {

// The monotonic clock in milliseconds. The response time runs from when
// the note is queued, which the queue starts at once while it is silent.
class SteadyTrainingTime : public TrainingTime {
 public:
  std::int64_t nowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(systemSteadyTime().now().time_since_epoch()).count();
  }
};

}  // namespace

QuizEnd runTrainingCommand(QuizMachine& machine, const Settings& settings, bool resetTonesFirst) {
  TrainingOptions options;
  options.session = {settings.trainTrials, settings.trainMinutes};
  options.mastery.minimumRate = settings.trainMasteryPercent / 100.0;
  options.mastery.maximumMedianMs = settings.trainMasterySeconds * 1000.0;
  // A fresh seed each run, from the clock and the process: nothing that
  // can fail at start.
  options.seed = static_cast<std::uint64_t>(systemSteadyTime().now().time_since_epoch().count()) ^
                 (static_cast<std::uint64_t>(::getpid()) << 40);
  SteadyTrainingTime time;
  return runTraining(machine, time, options, nullptr, resetTonesFirst);
}

}  // namespace vorna
