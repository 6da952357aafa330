#pragma once
// The counted waits' port: the quiz's waits and the closing prompt's pause
// pass their time through it.

#include <cstdint>

namespace vorna {

// Passes the time of `steps` empty loop steps of the configured duration
// each. Sleeps; never busy-waits; reads no keys.
class WaitTimer {
 public:
  virtual ~WaitTimer() = default;
  virtual void waitSteps(std::uint32_t steps) = 0;
};

}  // namespace vorna
