#pragma once
// What a session on the program's quiz machine takes from the system: the
// monotonic clock in milliseconds for its response times, and a fresh seed
// for its own draws.

#include <cstdint>

#include "training/training_session.h"

namespace vorna {

// Milliseconds on the monotonic clock.
std::int64_t steadyMilliseconds();

// The monotonic clock in milliseconds. A response time runs from when the
// note is queued, which the queue starts at once while it is silent.
class SteadyTrainingTime : public TrainingTime {
 public:
  std::int64_t nowMs() override;
};

// A seed that differs each run, from the clock and the process: nothing
// that can fail at start.
std::uint64_t freshSessionSeed();

}  // namespace vorna
