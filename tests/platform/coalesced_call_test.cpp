#include "platform/system/coalesced_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "support/eventually.h"

namespace vorna {
namespace {

using test::eventually;

// Runs held until the test lets them end, as a repaint held by a terminal
// that does not read. Whatever happens, every run is let go at the end, so
// that a failing test does not hang in the call's stop.
struct HeldRuns {
  static constexpr int held = 2;
  std::promise<void> release[held];
  std::shared_future<void> released[held] = {release[0].get_future().share(), release[1].get_future().share()};
  bool let[held] = {};
  void letGo(int run) {
    if (!let[run]) release[run].set_value();
    let[run] = true;
  }
  struct AtEnd {
    HeldRuns& runs;
    ~AtEnd() {
      for (int run = 0; run < held; ++run) runs.letGo(run);
    }
  };
};

TEST(CoalescedCall, RequestsWhileTheCallRunsMakeOneMoreRunAndNeverWait) {
  HeldRuns held;
  std::atomic<int> runs{0};
  CoalescedCall call([&runs, released = held.released] {
    const int run = runs++;
    if (run < HeldRuns::held) released[run].wait();
  });
  HeldRuns::AtEnd letGoAtEnd{held};
  call.request();
  ASSERT_TRUE(eventually([&] { return runs == 1; }));
  // The call is held: requests return at once, and all of them together
  // make a single run more.
  for (int i = 0; i < 100; ++i) call.request();
  EXPECT_TRUE(call.requestPending());
  held.letGo(0);
  ASSERT_TRUE(eventually([&] { return runs == 2; }));
  EXPECT_FALSE(call.requestPending()) << "the second run leaves requests for more runs";
  held.letGo(1);
  call.stop();
  EXPECT_EQ(runs.load(), 2);
  call.request();  // after the stop: no run
  EXPECT_EQ(runs.load(), 2);
}

}  // namespace
}  // namespace vorna
