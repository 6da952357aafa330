#pragma once
// What a session on the program's quiz machine takes from the system: the
// monotonic clock in milliseconds for its response times, and a fresh seed
// for its own draws.

#include <cstdint>

#include "tone/heard_position.h"
#include "tone/tone_queue.h"
#include "training/training_session.h"

namespace vorna {

// Milliseconds on the monotonic clock.
std::int64_t steadyMilliseconds();

// The monotonic clock in milliseconds. A response time runs from when the
// note's first sample is heard: the sample of the tick that took it (from
// the queue) and when the output plays it (the audio thread's report);
// without those, from when the note is queued.
class SteadyTrainingTime : public TrainingTime {
 public:
  explicit SteadyTrainingTime(const ToneQueue* queue = nullptr, const HeardPosition* heard = nullptr)
      : queue_(queue), heard_(heard) {}
  std::int64_t nowMs() override;
  std::uint64_t lastNoteQueued() override;
  std::optional<std::int64_t> heardMs(std::uint64_t note) override;

 private:
  const ToneQueue* queue_;
  const HeardPosition* heard_;
};

// A seed that differs each run, from the clock and the process: nothing
// that can fail at start.
std::uint64_t freshSessionSeed();

}  // namespace vorna
