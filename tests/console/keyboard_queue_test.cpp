/*
 * Checks what a key queue does when it is full, in the two modes chosen by the constructor flag.
 * With true, a push blocks its thread until a key is taken or the queue is closed; with false, the
 * surplus keys are dropped and the push returns. The blocking tests push from a second thread and
 * poll pushWaiting until that thread is stuck, so the results are read from a settled state.
 */
#include "console/keyboard_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/eventually.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::patience;

// Bytes repeat every 251 keys, so key 251 carries 0 again; a lost or swapped neighbour shows as a
// mismatch.
KeyEvent keyNumber(std::size_t i) { return KeyEvent::character(static_cast<std::uint8_t>(i % 251)); }

TEST(KeyboardQueue, RedirectedInputIsTakenNoFasterThanTheProgramTakesKeys) {
  KeyboardQueue queue(true);
  constexpr std::size_t total = 20 * KeyboardQueue::redirectedCapacity;
  std::atomic<std::size_t> pushed{0};
  std::thread reader([&] {
    for (std::size_t i = 0; i < total; ++i) {
      queue.push(keyNumber(i));
      pushed.fetch_add(1);
    }
  });
  // The reader fills the queue and then waits.
  ASSERT_TRUE(eventually([&] { return queue.pushWaiting(); })) << "the reader never waits for room";
  // Only pushes that have returned are counted, so the blocked one is not included.
  EXPECT_EQ(pushed.load(), KeyboardQueue::redirectedCapacity);
  // Every key comes, in order, and none is lost while the reader waits.
  for (std::size_t i = 0; i < total; ++i) {
    while (!queue.keyWaiting()) queue.waitForKey();
    auto key = queue.takeKey();
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(key->byte, keyNumber(i).byte) << "key " << i;
  }
  reader.join();
  EXPECT_FALSE(queue.keyWaiting());
}

TEST(KeyboardQueue, ClosingLetsAWaitingPushReturnAndDropsLaterKeys) {
  KeyboardQueue queue(true);
  for (std::size_t i = 0; i < KeyboardQueue::redirectedCapacity; ++i) queue.push(keyNumber(i));
  auto waiting = std::async(std::launch::async, [&] { queue.push(KeyEvent::character('x')); });
  ASSERT_TRUE(eventually([&] { return queue.pushWaiting(); })) << "a full queue makes the reader wait";
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
  queue.close();
  EXPECT_EQ(waiting.wait_for(patience), std::future_status::ready);
  // The keys left from the fill must go first, or keyWaiting below would report them instead of
  // answering for 'y'.
  queue.discardAll();
  queue.push(KeyEvent::character('y'));
  EXPECT_FALSE(queue.keyWaiting());
}

TEST(KeyboardQueue, KeysTypedAtATerminalBeyondItsCapacityAreDropped) {
  KeyboardQueue queue(false);
  for (std::size_t i = 0; i < KeyboardQueue::terminalCapacity + 10; ++i) queue.push(keyNumber(i));  // never waits
  std::size_t taken = 0;
  // An empty queue gives an empty optional, which ends the loop without blocking.
  while (auto key = queue.takeKey()) {
    ASSERT_EQ(key->byte, keyNumber(taken).byte) << "the first keys are kept";
    ++taken;
  }
  EXPECT_EQ(taken, KeyboardQueue::terminalCapacity);
}

}  // namespace
}  // namespace vorna
