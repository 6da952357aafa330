#include "platform/terminal/keyboard_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/poll_key.h"
#include "runtime/program_control.h"
#include "support/eventually.h"
#include "support/key_description.h"
#include "support/virtual_time.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::describeAll;
using test::eventually;
using test::patience;

// The keyboard side of a connection: tests write what a terminal or a
// redirected file would send into `keyboard`, the reader reads `readEnd`.
class ReaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    readEnd = fds[0];
    keyboard = fds[1];
  }
  void TearDown() override {
    closeKeyboard();
    ::close(readEnd);
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(keyboard, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeKeyboard() {
    if (keyboard >= 0) ::close(keyboard);
    keyboard = -1;
  }

  // Takes keys off the queue until `count` have come (or the patience runs out).
  std::vector<KeyEvent> takeKeys(KeyboardQueue& queue, std::size_t count) {
    std::vector<KeyEvent> keys;
    eventually([&] {
      while (auto key = queue.takeKey()) keys.push_back(*key);
      return keys.size() >= count;
    });
    return keys;
  }

  int readEnd = -1;
  int keyboard = -1;
  BreakKeys breakKeys;
  test::VirtualSteadyTime time;
};

TEST_F(ReaderFixture, TerminalKeysArriveDecodedAndInOrder) {
  KeyboardQueue queue;
  KeyboardReader reader(readEnd, queue, breakKeys);
  type("ab\x1b[A");
  type("\xef\xbc\x91\x7f\r");
  std::vector<KeyEvent> expected = {
      KeyEvent::character('a'),         KeyEvent::character('b'), KeyEvent::specialKey(SpecialKey::up),
      KeyEvent::doubleByte(0x82, 0x50), KeyEvent::character(8),   KeyEvent::character(13)};
  EXPECT_EQ(describeAll(takeKeys(queue, expected.size())), describeAll(expected));
}

TEST_F(ReaderFixture, BreakKeysAreTakenOutAheadOfWaitingKeys) {
  KeyboardQueue queue;
  KeyboardReader reader(readEnd, queue, breakKeys);
  type("ab\x03");
  ASSERT_TRUE(eventually([&] { return breakKeys.breakPending(); }));
  // The keys typed before the break still wait, and the break is not among them.
  EXPECT_EQ(describeAll(takeKeys(queue, 2)),
            describeAll(std::vector{KeyEvent::character('a'), KeyEvent::character('b')}));
  EXPECT_FALSE(queue.keyWaiting());

  type("\x13");
  EXPECT_TRUE(eventually([&] { return breakKeys.paused(); }));
  type("\x1b[23;5~");
  EXPECT_TRUE(eventually([&] { return breakKeys.printerEcho(); }));
  EXPECT_FALSE(queue.keyWaiting());
}

// On the reader's time: an Escape waits escapeTimeout from the bytes that
// last came for what may follow it, and no byte for that long settles it.
TEST_F(ReaderFixture, AnEscapeWaitsForTheTimeoutFromTheLastBytes) {
  struct Case {
    const char* what;
    std::string later;  // typed 1 ms before the timeout
    std::vector<KeyEvent> expected;
  };
  const std::vector<Case> cases = {
      {"nothing follows", "", {KeyEvent::character(27)}},
      {"the rest of a sequence follows", "[A", {KeyEvent::specialKey(SpecialKey::up)}},
      {"part of a sequence follows, then nothing", "[", {KeyEvent::character(27), KeyEvent::character('[')}},
  };
  constexpr auto timeout = KeyDecoder::escapeTimeout;
  for (const Case& c : cases) {
    KeyboardQueue queue;
    KeyboardReader reader(readEnd, queue, breakKeys, {}, time);
    const auto typedAt = time.now();
    type("\x1b");
    const auto due = time.awaitTimedPoll();
    ASSERT_TRUE(due.has_value()) << c.what << ": the reader does not wait for the timeout";
    EXPECT_EQ(*due - typedAt, timeout) << c.what;
    time.advance(timeout - 1ms);
    if (c.later.empty()) {
      EXPECT_FALSE(queue.keyWaiting()) << c.what << ": settled before the timeout";
      time.advance(1ms);
    } else {
      type(c.later);
      if (c.later == "[") {
        // The wait starts again from these bytes.
        ASSERT_TRUE(time.awaitPollUntil(typedAt + 2 * timeout - 1ms)) << c.what;
        EXPECT_FALSE(queue.keyWaiting()) << c.what;
        time.advance(timeout);
      }
    }
    EXPECT_EQ(describeAll(takeKeys(queue, c.expected.size())), describeAll(c.expected)) << c.what;
    reader.stop();
    EXPECT_FALSE(queue.keyWaiting()) << c.what << ": more keys than expected";
  }
}

// The same on the real clock: the system's poll with its limit.
TEST_F(ReaderFixture, LoneEscapeIsDeliveredAfterTheTimeout) {
  KeyboardQueue queue;
  KeyboardReader reader(readEnd, queue, breakKeys);
  type("\x1b");
  EXPECT_EQ(describeAll(takeKeys(queue, 1)), describeAll(std::vector{KeyEvent::character(27)}));
}

TEST_F(ReaderFixture, TerminalHangUpEndsTheInput) {
  KeyboardQueue queue;
  KeyboardReader reader(readEnd, queue, breakKeys);
  type("q\x1b");
  closeKeyboard();
  EXPECT_EQ(describeAll(takeKeys(queue, 2)),
            describeAll(std::vector{KeyEvent::character('q'), KeyEvent::character(27)}));
  EXPECT_TRUE(eventually([&] { return queue.inputEnded(); }));
}

TEST_F(ReaderFixture, RedirectedBytesAreKeysAndTheirEndEndsThePoll) {
  KeyboardQueue queue(true);
  KeyboardReader reader(readEnd, queue, breakKeys);
  type("A\x82\x50\x03\x1b");
  type("\x82");  // a lead byte with nothing after it
  closeKeyboard();
  EXPECT_EQ(pollKey(queue), "A");
  EXPECT_EQ(pollKey(queue), "\x82\x50");
  EXPECT_EQ(pollKey(queue), "\x03");  // an ordinary character here
  EXPECT_EQ(pollKey(queue), "\x1b");  // no escape decoding
  EXPECT_THROW(pollKey(queue), ProgramEnd);
  EXPECT_FALSE(breakKeys.breakPending());
}

TEST_F(ReaderFixture, StopReturnsPromptlyWhileAReadWouldBlock) {
  struct Case {
    const char* what;
    bool redirected;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"terminal, nothing typed", false, ""},
      {"terminal, an Escape pending", false, "\x1b["},
      {"redirected, nothing typed", true, ""},
  };
  for (const Case& c : cases) {
    KeyboardQueue queue(c.redirected);
    KeyboardReader reader(readEnd, queue, breakKeys, {}, time);
    if (!c.typed.empty()) type(c.typed);
    // The reader is in its wait: for the rest of the sequence, or for bytes.
    if (c.typed.empty()) {
      ASSERT_TRUE(time.awaitPoll()) << c.what;
    } else {
      ASSERT_TRUE(time.awaitTimedPoll().has_value()) << c.what;
    }
    auto stopped = std::async(std::launch::async, [&] { reader.stop(); });
    EXPECT_EQ(stopped.wait_for(patience), std::future_status::ready) << c.what;
    stopped.wait();
    reader.stop();  // a second stop is harmless
    EXPECT_FALSE(queue.inputEnded()) << c.what << ": stopping is no end of the input";
  }
}

TEST_F(ReaderFixture, DestructorEndsTheThread) {
  KeyboardQueue queue;
  auto done = std::async(std::launch::async, [&] { KeyboardReader reader(readEnd, queue, breakKeys); });
  EXPECT_EQ(done.wait_for(patience), std::future_status::ready);
}

}  // namespace
}  // namespace vorna
