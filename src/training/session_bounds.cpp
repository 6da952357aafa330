/*
 * Both limits are inclusive: 3.0 minutes are over at 180000 ms.
 */
#include "training/session_bounds.h"

namespace vorna {

bool sessionOver(const SessionBounds& bounds, int trialsDone, std::int64_t elapsedMs) {
  return trialsDone >= bounds.trials || static_cast<double>(elapsedMs) >= bounds.minutes * 60'000.0;
}

}  // namespace vorna
