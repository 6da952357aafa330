/*
 * Drives a HeardWriter with a schedule whose single event is heard at a moment the test picks, and
 * checks which bytes have reached the sink after each step. The sink can run on the writer's own
 * thread or inside a call such as release, so the collector locks around its string. Schedule and
 * collector are declared before the writer and so outlive it, which matters because its destructor
 * still hands over held bytes.
 */
#include "platform/terminal/heard_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "support/eventually.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = HeardSchedule::Clock;
using When = HeardSchedule::When;

// One point, heard at a time the test sets.
class OnePoint : public HeardSchedule {
 public:
  explicit OnePoint(Clock::time_point at) : at_(at) {}
  std::uint64_t lastEvent() const override { return 1; }
  // The event number is ignored, so whatever is written waits for the same moment.
  When heardAt(std::uint64_t) const override { return {When::State::at, at_}; }

 private:
  Clock::time_point at_;
};

// What reached the terminal, in order.
struct Collected {
  std::mutex mutex;
  std::string bytes;
  void add(std::string_view b) {
    std::lock_guard lock(mutex);
    bytes += b;
  }
  std::string get() {
    std::lock_guard lock(mutex);
    return bytes;
  }
};

TEST(HeardWriter, AHeldWriteComesOutOnItsOwnThreadWhenHeardWithoutHoldingTheCaller) {
  Collected out;
  const Clock::time_point heardAt = Clock::now() + 150ms;
  OnePoint schedule(heardAt);
  HeardWriter writer(schedule, [&](std::string_view b) { out.add(b); });
  const Clock::time_point before = Clock::now();
  writer.write("prompt");
  writer.write(" echo");
  EXPECT_LT(Clock::now() - before, 50ms) << "the caller waited for the hold";
  EXPECT_EQ(out.get(), "");
  ASSERT_TRUE(test::eventually([&] { return out.get() == "prompt echo"; }, 2s));
  EXPECT_GE(Clock::now(), heardAt);
}

TEST(HeardWriter, TheHandBackWritesWhatIsHeldAtOnceAndHoldsNothingMore) {
  Collected out;
  OnePoint schedule(Clock::now() + 10s);
  {
    HeardWriter writer(schedule, [&](std::string_view b) { out.add(b); });
    writer.write("A");
    writer.release(true);
    EXPECT_EQ(out.get(), "A");
    writer.write("restore");
    EXPECT_EQ(out.get(), "Arestore") << "not held after the hand-back";
    // Holding is on again: "B" stays back although "restore" went straight through, and with the
    // event 10 s away only the destructor brings it out.
    writer.hold();
    writer.write("B");
    EXPECT_EQ(out.get(), "Arestore");
  }
  EXPECT_EQ(out.get(), "ArestoreB") << "the end writes what is held";
}

}  // namespace
}  // namespace vorna
