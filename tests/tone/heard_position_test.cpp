#include "tone/heard_position.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = HeardPosition::Clock;
using State = HeardPosition::Heard::State;

const Clock::time_point t0 = Clock::time_point(100s);

TEST(HeardPosition, NothingIsKnownBeforeTheFirstReport) {
  HeardPosition heard(48000);
  EXPECT_EQ(heard.heardAt(0).state, State::unknown);
}

// 48 frames a millisecond: samples up to 48000 handed over at t0, 4800 of
// them (100 ms) not heard yet.
TEST(HeardPosition, ASampleHandedOverIsHeardItsDistanceFromTheHeardOneAfterTheReport) {
  HeardPosition heard(48000);
  heard.report(48000, 4800, t0);
  const struct {
    std::uint64_t sample;
    Clock::duration after;
  } cases[] = {
      {48000, 100ms},        // the last handed over: the whole delay
      {48000 - 4800, 0ms},   // being heard right now
      {48000 - 2400, 50ms},  // half way
      {0, -900ms},           // heard long ago
  };
  for (const auto& c : cases) {
    const HeardPosition::Heard h = heard.heardAt(c.sample);
    ASSERT_EQ(h.state, State::at) << c.sample;
    EXPECT_EQ(h.at - t0, c.after) << c.sample;
  }
  EXPECT_EQ(heard.heardAt(48001).state, State::unknown) << "not handed over yet";
}

TEST(HeardPosition, WhileRestingASampleBeyondTheLastIsHeardWithIt) {
  HeardPosition heard(48000);
  heard.report(9600, 960, t0, true);
  const HeardPosition::Heard h = heard.heardAt(20000);
  ASSERT_EQ(h.state, State::at);
  EXPECT_EQ(h.at - t0, 20ms);
  heard.report(24000, 1200, t0 + 1s);  // woken: sound again
  EXPECT_EQ(heard.heardAt(30000).state, State::unknown);
}

TEST(HeardPosition, OnceItStopsTellingEverythingIsHeardNowUntilItResumes) {
  HeardPosition heard(48000);
  heard.report(48000, 4800, t0);
  heard.stopTelling();
  EXPECT_EQ(heard.heardAt(48000).state, State::now);
  EXPECT_EQ(heard.heardAt(1000000).state, State::now);
  heard.resume();
  EXPECT_EQ(heard.heardAt(0).state, State::unknown) << "a new start: no report yet";
}

}  // namespace
}  // namespace vorna
