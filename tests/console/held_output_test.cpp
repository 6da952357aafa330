/*
 * Checks that text written after a sound is kept back until that sound is heard. A test marks a
 * point of the sound as passed, then offers text to admit, which returns true if it may go out at
 * once and otherwise keeps it. nextLook tells when to ask again and takeDue hands over what is due
 * by then. Times are passed in by hand, so nothing sleeps or reads a real clock.
 */
#include "console/held_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = HeldOutput::Clock;
using When = HeardSchedule::When;

const Clock::time_point t0 = Clock::time_point(10s);

// Points of the sound as a test sets them: the last passed, and when each
// is heard (unset: now).
class SetSchedule : public HeardSchedule {
 public:
  // Zero means that no point has passed; the tests number points from 1.
  std::uint64_t last = 0;
  std::map<std::uint64_t, When> when;
  std::uint64_t lastEvent() const override { return last; }
  When heardAt(std::uint64_t event) const override {
    const auto it = when.find(event);
    return it == when.end() ? When{} : it->second;
  }
  // Earlier points keep their times, since text held for them may still be waiting.
  void pass(std::uint64_t event, When heard) {
    last = event;
    when[event] = heard;
  }
};

When at(Clock::duration d) { return {When::State::at, t0 + d}; }
const When unknown{When::State::unknown, {}};

class HeldOutputTest : public ::testing::Test {
 protected:
  SetSchedule schedule;
  // The bound on holding is 400ms, and 2ms is the wait before asking again about an unknown time.
  // The schedule is declared first because it must exist before this is built on it.
  HeldOutput out{schedule, 400ms, 2ms};
};

TEST_F(HeldOutputTest, WhatFollowsNoSoundOrSoundAlreadyHeardGoesOutAtOnce) {
  EXPECT_TRUE(out.admit("start-up", t0)) << "no point passed";
  schedule.pass(1, When{});
  EXPECT_TRUE(out.admit("heard", t0));
  schedule.pass(2, at(-5ms));
  EXPECT_TRUE(out.admit("heard a moment ago", t0));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(out.nextLook(t0), std::nullopt);
}

TEST_F(HeldOutputTest, AWriteAfterANoteNotYetHeardGoesOutWhenItIs) {
  schedule.pass(1, at(120ms));
  EXPECT_FALSE(out.admit("prompt", t0));
  // A known time is returned as it is, without 2ms steps. It is inclusive: nothing at 119ms, the
  // text at 120ms.
  EXPECT_EQ(out.nextLook(t0), t0 + 120ms);
  EXPECT_EQ(out.takeDue(t0 + 119ms), "");
  EXPECT_EQ(out.takeDue(t0 + 120ms), "prompt");
  EXPECT_TRUE(out.empty());
}

// Later writes, even ones that follow nothing, wait behind what is kept,
// and each goes out at its own time.
TEST_F(HeldOutputTest, OrderIsKeptBehindWhatIsHeld) {
  schedule.pass(1, at(100ms));
  EXPECT_FALSE(out.admit("A", t0));
  EXPECT_FALSE(out.admit("a", t0 + 1ms)) << "same point: joins it";
  schedule.pass(2, When{});
  EXPECT_FALSE(out.admit("B", t0 + 2ms)) << "heard already, but behind A";
  schedule.pass(3, at(150ms));
  EXPECT_FALSE(out.admit("C", t0 + 3ms));
  EXPECT_EQ(out.takeDue(t0 + 50ms), "");
  // B was ready at once but had to wait for A, so both leave at 100ms. C has its own later time
  // and stays.
  EXPECT_EQ(out.takeDue(t0 + 100ms), "AaB");
  EXPECT_EQ(out.nextLook(t0 + 100ms), t0 + 150ms);
  EXPECT_EQ(out.takeDue(t0 + 150ms), "C");
  EXPECT_TRUE(out.admit("D", t0 + 151ms)) << "nothing kept: at once again";
}

TEST_F(HeldOutputTest, APointNotToldYetIsLookedAtAgainUntilItIs) {
  schedule.pass(1, unknown);
  EXPECT_FALSE(out.admit("prompt", t0));
  EXPECT_EQ(out.nextLook(t0), t0 + 2ms);
  EXPECT_EQ(out.takeDue(t0 + 2ms), "");
  schedule.when[1] = at(90ms);  // its tick has been rendered
  EXPECT_EQ(out.nextLook(t0 + 2ms), t0 + 90ms);
  EXPECT_EQ(out.takeDue(t0 + 90ms), "prompt");
}

// An output that never tells, or tells a time too far off: at most the
// bound after the write came.
TEST_F(HeldOutputTest, NoWriteIsHeldLongerThanTheBound) {
  const struct {
    const char* what;
    When when;
  } cases[] = {{"never told", unknown}, {"told far off", at(5s)}};
  for (const auto& c : cases) {
    // A fresh pair for each case, so nothing held carries over.
    SetSchedule s;
    HeldOutput held(s, 400ms, 2ms);
    s.pass(1, c.when);
    EXPECT_FALSE(held.admit("x", t0)) << c.what;
    EXPECT_EQ(held.takeDue(t0 + 399ms), "") << c.what;
    // For the unknown time, another 2ms step would land on 401ms, so the bound has to cut it to
    // 400ms.
    EXPECT_LE(*held.nextLook(t0 + 399ms), t0 + 400ms) << c.what;
    EXPECT_EQ(held.takeDue(t0 + 400ms), "x") << c.what;
  }
}

TEST_F(HeldOutputTest, ReleaseGivesEverythingAtOnceAndForGoodHoldsNothingUntilHeldAgain) {
  schedule.pass(1, at(100ms));
  EXPECT_FALSE(out.admit("A", t0));
  schedule.pass(2, at(200ms));
  EXPECT_FALSE(out.admit("B", t0));
  // Both texts come out in order before their times. Passing false keeps holding on for later
  // writes; passing true ends it.
  EXPECT_EQ(out.release(false), "AB");
  EXPECT_TRUE(out.holding());
  EXPECT_FALSE(out.admit("C", t0)) << "still holding";
  EXPECT_EQ(out.release(true), "C");
  EXPECT_TRUE(out.admit("hand-back", t0)) << "not holding";
  out.hold();
  // Point 2 is still 200ms ahead at t0, so holding applies again.
  EXPECT_FALSE(out.admit("after take-over", t0));
}

}  // namespace
}  // namespace vorna
