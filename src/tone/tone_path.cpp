/*
 * Builds driver, queue and player in member order, since each is constructed from the one before;
 * the driver is connected to its queue last.
 */
#include "tone/tone_path.h"

namespace vorna {

TonePath::TonePath(std::function<void()> lineCheck, unsigned sampleRate)
    : driver_(std::make_unique<SampleClockDriver>(sampleRate)),
      queue_(*driver_, *driver_),
      player_(queue_, std::move(lineCheck)) {
  driver_->connect(queue_);
}

TonePath::TonePath(ToneGenerator& generator, TickSource& ticks, std::function<void()> lineCheck)
    : queue_(generator, ticks), player_(queue_, std::move(lineCheck)) {}

}  // namespace vorna
