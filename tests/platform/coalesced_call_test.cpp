#include "platform/coalesced_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace vorna {
namespace {

using namespace std::chrono_literals;

TEST(CoalescedCall, RequestsWhileTheCallRunsMakeOneMoreRunAndNeverWait) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> runs{0};
  CoalescedCall call([&] {
    ++runs;
    released.wait();  // as a repaint held by a terminal that does not read
  });
  call.request();
  while (runs.load() == 0) std::this_thread::sleep_for(1ms);
  // The call is held: requests return at once, and all of them together
  // make a single run more.
  for (int i = 0; i < 100; ++i) call.request();
  release.set_value();
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (runs.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(runs.load(), 2);
  call.stop();
  call.request();  // after the stop: no run
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runs.load(), 2);
}

}  // namespace
}  // namespace vorna
