#include "platform/system/sleep_wait_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace vorna {
namespace {

TEST(SleepWaitTimer, DurationIsStepsTimesTheUnit) {
  struct Case {
    double unit;
    std::uint32_t steps;
    std::int64_t nanoseconds;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {100, 2000, 200'000'000},        // the closing prompt's pause
      {100, 30000, 3'000'000'000},     // before a question at the default pace
      {2.5, 3, 7'500},
      {0.001, 1, 1},
      {0, 54000, 0},
      {100, 0, 0},
      {1'000'000, 4'294'967'295u, 4'294'967'295'000'000'000},  // the largest wait
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(SleepWaitTimer(c.unit).nanosecondsFor(c.steps), c.nanoseconds) << c.unit << " x " << c.steps;
  }
}

TEST(SleepWaitTimer, SleepsAtLeastTheWholeWait) {
  SleepWaitTimer timer(100);
  auto start = std::chrono::steady_clock::now();
  timer.waitSteps(2000);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace vorna
