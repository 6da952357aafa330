#include "app/training_command.h"

#include <chrono>
#include <cstdint>
#include <random>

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
  std::random_device device;
  options.seed = (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                 static_cast<std::uint64_t>(systemSteadyTime().now().time_since_epoch().count());
  SteadyTrainingTime time;
  return runTraining(machine, time, options, nullptr, resetTonesFirst);
}

}  // namespace vorna
