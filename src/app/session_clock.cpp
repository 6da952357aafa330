/*
 * Reads the steady clock for a session's times and its seed, and finds when a queued note was
 * heard.
 */
#include "app/session_clock.h"

#include <unistd.h>

#include <chrono>

#include "platform/system/steady_time.h"

namespace vorna {

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(systemSteadyTime().now().time_since_epoch()).count();
}

std::int64_t SteadyTrainingTime::nowMs() { return steadyMilliseconds(); }

std::uint64_t SteadyTrainingTime::lastNoteQueued() { return queue_ != nullptr ? queue_->soundingEntriesQueued() : 0; }

// Goes from the note's number to its sample in the queue, then to the moment that sample is heard;
// a step without an answer gives nullopt.
std::optional<std::int64_t> SteadyTrainingTime::heardMs(std::uint64_t note) {
  if (queue_ == nullptr || heard_ == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> sample = queue_->sampleOfSoundingEntry(note);
  if (!sample) return std::nullopt;
  const HeardPosition::Heard heard = heard_->heardAt(*sample);
  if (heard.state != HeardPosition::Heard::State::at) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(heard.at.time_since_epoch()).count();
}

std::uint64_t freshSessionSeed() {
  // The process id goes in from bit 40 up, so two processes reading the same clock count still get
  // different seeds.
  return static_cast<std::uint64_t>(systemSteadyTime().now().time_since_epoch().count()) ^
         (static_cast<std::uint64_t>(::getpid()) << 40);
}

}  // namespace vorna
