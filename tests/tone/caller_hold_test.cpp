#include "tone/caller_hold.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = TickHold::Clock;

// The bound is the sound in hand when the hold begins, counted down on the
// clock from then: a count that stands still does not stretch it, one that
// shrinks shortens it, and a render that runs on closes the hold so the
// next one is measured afresh.
TEST(TickHold, TheWaitIsBoundedByWhatWasInHandWhenTheHoldBegan) {
  TickHold hold;
  const Clock::time_point start{};
  hold.renderBegins();
  hold.stop();
  hold.renderEnded();
  ASSERT_TRUE(hold.held());
  EXPECT_EQ(hold.left(start, 50ms), 50ms);
  // Held again at the same tick: the count stood still, the clock did not.
  hold.renderBegins();
  hold.stop();
  hold.renderEnded();
  EXPECT_EQ(hold.left(start + 20ms, 50ms), 30ms);
  // The count fell faster than the clock ran: the count bounds it.
  EXPECT_EQ(hold.left(start + 25ms, 10ms), 10ms);
  EXPECT_LE(hold.left(start + 50ms, 50ms), Clock::duration::zero());

  // Given up: the next hold is measured from its own start.
  hold.giveUp();
  EXPECT_FALSE(hold.held());
  hold.renderBegins();
  hold.stop();
  hold.renderEnded();
  EXPECT_EQ(hold.left(start + 100ms, 40ms), 40ms);

  // A render that runs to its end closes the hold too.
  hold.renderBegins();
  hold.renderEnded();
  EXPECT_FALSE(hold.held());
  hold.renderBegins();
  hold.stop();
  hold.renderEnded();
  EXPECT_EQ(hold.left(start + 200ms, 40ms), 40ms);
}

}  // namespace
}  // namespace vorna
