#pragma once
// How long a training session runs: so many trials or so many minutes,
// whichever comes first.

#include <cstdint>

namespace vorna {

struct SessionBounds {
  int trials = 40;
  double minutes = 3.0;
};

// True once no further trial should start: `trialsDone` reached the
// trials, or `elapsedMs` since the session began reached the minutes. A
// trial under way when the time runs out is finished.
bool sessionOver(const SessionBounds& bounds, int trialsDone, std::int64_t elapsedMs);

}  // namespace vorna
