/*
 * Checks that a session ends on reaching its trial count or its minutes, whichever comes first.
 */
#include "training/session_bounds.h"

#include <gtest/gtest.h>

namespace vorna::test {
namespace {

TEST(SessionBounds, TrialsOrMinutesWhicheverFirst) {
  const SessionBounds bounds;  // 40 trials, 3 minutes
  EXPECT_FALSE(sessionOver(bounds, 0, 0));
  EXPECT_FALSE(sessionOver(bounds, 39, 179'999));
  EXPECT_TRUE(sessionOver(bounds, 40, 1'000));
  EXPECT_TRUE(sessionOver(bounds, 3, 180'000));
  // Half a minute is 30'000 ms: time ends it at 2 of 5 trials.
  EXPECT_TRUE(sessionOver(SessionBounds{5, 0.5}, 2, 30'000));
  EXPECT_FALSE(sessionOver(SessionBounds{5, 0.5}, 4, 29'999));
}

}  // namespace
}  // namespace vorna::test
