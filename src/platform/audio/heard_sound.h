#pragma once
// The schedule the terminal holds its writes on (console/held_output.h),
// from the tone queue's marks (the points of the sound the flow of control
// has passed) and the audio thread's report of when each sample is heard.

#include "console/held_output.h"
#include "tone/heard_position.h"
#include "tone/tone_queue.h"

namespace vorna {

class HeardSound final : public HeardSchedule {
 public:
  HeardSound(const ToneQueue& queue, const HeardPosition& position) : queue_(queue), position_(position) {}

  std::uint64_t lastEvent() const override { return queue_.lastMark().number; }
  When heardAt(std::uint64_t event) const override;

 private:
  const ToneQueue& queue_;
  const HeardPosition& position_;
};

}  // namespace vorna
