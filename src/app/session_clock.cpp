#include "app/session_clock.h"

#include <unistd.h>

#include <chrono>

#include "platform/steady_time.h"

namespace vorna {

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(systemSteadyTime().now().time_since_epoch()).count();
}

std::int64_t SteadyTrainingTime::nowMs() { return steadyMilliseconds(); }

std::uint64_t freshSessionSeed() {
  return static_cast<std::uint64_t>(systemSteadyTime().now().time_since_epoch().count()) ^
         (static_cast<std::uint64_t>(::getpid()) << 40);
}

}  // namespace vorna
