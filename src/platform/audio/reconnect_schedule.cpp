/*
 * Each failure sets the next try: waits run 100, 200, 400, then 500 ms.
 */
#include "platform/audio/reconnect_schedule.h"

#include <algorithm>

namespace vorna {

void ReconnectSchedule::failed(Clock::time_point now) {
  if (over_) return;
  if (now - brokeAt_ >= bound_) {
    over_ = true;
    return;
  }
  next_ = now + wait_;
  wait_ = std::min<Clock::duration>(wait_ * 2, longestWait);
}

}  // namespace vorna
