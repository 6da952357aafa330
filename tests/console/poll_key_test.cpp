/*
 * Checks how pollKey turns the next key of a KeyboardQueue into a text: one byte for a character,
 * two for a double-byte character, and a zero byte plus a code for a special key. On an ordinary
 * queue the poll returns at once, with the empty text if nothing waits. On a redirected queue,
 * built with true, it sleeps until a key or the end of the input arrives, and the end raises
 * ProgramEnd. The tests of that sleep run the poll on a second thread and use keyAwaited to know
 * when it is asleep.
 */
#include "console/poll_key.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "runtime/program_control.h"
#include "support/eventually.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::patience;
using SK = SpecialKey;

// Builds the text from a list because a string literal with a leading zero byte would be cut to
// nothing when converted to std::string; bytes({0, 0x3B}) keeps both bytes.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(PollKey, NothingWaitingGivesTheEmptyTextAtOnce) {
  KeyboardQueue keys;
  EXPECT_EQ(pollKey(keys), "");
}

// The codes run in blocks: F1 to F10 are 0x3B to 0x44 and SHIFT+F1 to SHIFT+F10 are 0x54 to 0x5D,
// so F10 is 0x3B + 9 = 0x44.
TEST(PollKey, EachKindOfKeyAsItsText) {
  struct Case {
    const char* what;
    KeyEvent key;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"letter", KeyEvent::character('y'), "y"},
      {"Enter", KeyEvent::character(13), "\r"},
      {"Escape", KeyEvent::character(27), "\x1b"},
      {"Backspace", KeyEvent::character(8), "\b"},
      {"Tab", KeyEvent::character(9), "\t"},
      {"half-width katakana", KeyEvent::character(0xB1), bytes({0xB1})},
      {"full-width digit one", KeyEvent::doubleByte(0x82, 0x50), bytes({0x82, 0x50})},
      {"F1", KeyEvent::specialKey(SK::f1), bytes({0, 0x3B})},
      {"F2", KeyEvent::specialKey(SK::f2), bytes({0, 0x3C})},
      {"F3", KeyEvent::specialKey(SK::f3), bytes({0, 0x3D})},
      {"F4", KeyEvent::specialKey(SK::f4), bytes({0, 0x3E})},
      {"F5", KeyEvent::specialKey(SK::f5), bytes({0, 0x3F})},
      {"F6", KeyEvent::specialKey(SK::f6), bytes({0, 0x40})},
      {"F7", KeyEvent::specialKey(SK::f7), bytes({0, 0x41})},
      {"F8", KeyEvent::specialKey(SK::f8), bytes({0, 0x42})},
      {"F9", KeyEvent::specialKey(SK::f9), bytes({0, 0x43})},
      {"F10", KeyEvent::specialKey(SK::f10), bytes({0, 0x44})},
      {"SHIFT+F1", KeyEvent::specialKey(SK::shiftF1), bytes({0, 0x54})},
      {"SHIFT+F2", KeyEvent::specialKey(SK::shiftF2), bytes({0, 0x55})},
      {"SHIFT+F3", KeyEvent::specialKey(SK::shiftF3), bytes({0, 0x56})},
      {"SHIFT+F4", KeyEvent::specialKey(SK::shiftF4), bytes({0, 0x57})},
      {"SHIFT+F5", KeyEvent::specialKey(SK::shiftF5), bytes({0, 0x58})},
      {"SHIFT+F6", KeyEvent::specialKey(SK::shiftF6), bytes({0, 0x59})},
      {"SHIFT+F7", KeyEvent::specialKey(SK::shiftF7), bytes({0, 0x5A})},
      {"SHIFT+F8", KeyEvent::specialKey(SK::shiftF8), bytes({0, 0x5B})},
      {"SHIFT+F9", KeyEvent::specialKey(SK::shiftF9), bytes({0, 0x5C})},
      {"SHIFT+F10", KeyEvent::specialKey(SK::shiftF10), bytes({0, 0x5D})},
      {"Home/Clear", KeyEvent::specialKey(SK::homeClear), bytes({0, 71})},
      {"cursor up", KeyEvent::specialKey(SK::up), bytes({0, 72})},
      {"Roll Down", KeyEvent::specialKey(SK::rollDown), bytes({0, 73})},
      {"cursor left", KeyEvent::specialKey(SK::left), bytes({0, 75})},
      {"cursor right", KeyEvent::specialKey(SK::right), bytes({0, 77})},
      {"Help", KeyEvent::specialKey(SK::help), bytes({0, 79})},
      {"cursor down", KeyEvent::specialKey(SK::down), bytes({0, 80})},
      {"Roll Up", KeyEvent::specialKey(SK::rollUp), bytes({0, 81})},
      {"Insert", KeyEvent::specialKey(SK::insert), bytes({0, 82})},
      {"Delete", KeyEvent::specialKey(SK::del), bytes({0, 83})},
  };
  for (const Case& c : cases) {
    // A new queue for each case keeps a key left over by one failure out of the next case.
    KeyboardQueue keys;
    keys.push(c.key);
    EXPECT_EQ(pollKey(keys), c.expected) << c.what;
    EXPECT_FALSE(keys.keyWaiting()) << c.what << ": the key was not consumed";
  }
}

// A special key between two characters shows that both kinds share one order, and that one poll
// takes one key only.
TEST(PollKey, KeysComeOneAtATimeInTheOrderTyped) {
  KeyboardQueue keys;
  keys.push(KeyEvent::character('1'));
  keys.push(KeyEvent::specialKey(SK::up));
  keys.push(KeyEvent::character('2'));
  EXPECT_EQ(pollKey(keys), "1");
  EXPECT_EQ(pollKey(keys), bytes({0, 72}));
  EXPECT_EQ(pollKey(keys), "2");
  EXPECT_EQ(pollKey(keys), "");
}

TEST(PollKey, SpecialKeyWithoutCodeIsDroppedAndThePollLooksAgain) {
  const auto noCode = static_cast<SpecialKey>(99);
  // Confirms the premise of the test: 0 is the answer for a key that has no code.
  EXPECT_EQ(pollCode(noCode), 0);

  KeyboardQueue alone;
  alone.push(KeyEvent::specialKey(noCode));
  EXPECT_EQ(pollKey(alone), "");
  EXPECT_FALSE(alone.keyWaiting());

  // The key without a code must not use up the poll: the same call goes on to 'y' instead of
  // returning the empty text.
  KeyboardQueue followed;
  followed.push(KeyEvent::specialKey(noCode));
  followed.push(KeyEvent::character('y'));
  EXPECT_EQ(pollKey(followed), "y");
}

// Keys queued before the end are still delivered, in order; only the poll that finds the queue
// empty raises ProgramEnd.
TEST(PollKey, RedirectedInputEndsTheProgramAtItsEnd) {
  KeyboardQueue keys(true);
  keys.push(KeyEvent::character('n'));
  keys.push(KeyEvent::doubleByte(0x82, 0x50));
  keys.endOfInput();
  EXPECT_EQ(pollKey(keys), "n");
  EXPECT_EQ(pollKey(keys), bytes({0x82, 0x50}));
  EXPECT_THROW(pollKey(keys), ProgramEnd);
}

TEST(PollKey, RedirectedInputWaitsForTheNextByte) {
  KeyboardQueue keys(true);
  // Atomic because the callback counts on the poll's thread while the test reads it here.
  std::atomic<int> wokenWithoutKey{0};
  auto poll = std::async(std::launch::async, [&] { return pollKey(keys, [&] { ++wokenWithoutKey; }); });
  // Waking before the poll sleeps would not test the wait, so the test first sees it asleep.
  ASSERT_TRUE(eventually([&] { return keys.keyAwaited(); }));
  // A wake without a key (a posted break key) must not end the wait: the
  // poll goes back to sleep.
  keys.wake();
  // Both conditions are needed: the count shows that the wake was handled, keyAwaited that the
  // poll sleeps again.
  ASSERT_TRUE(eventually([&] { return wokenWithoutKey == 1 && keys.keyAwaited(); }));
  // A wait of zero only asks for the state; timeout means that the poll has not returned.
  EXPECT_EQ(poll.wait_for(0s), std::future_status::timeout);
  keys.push(KeyEvent::character('x'));
  ASSERT_EQ(poll.wait_for(patience), std::future_status::ready);
  EXPECT_EQ(poll.get(), "x");
}

TEST(PollKey, ABreakEndsTheWaitForRedirectedInput) {
  KeyboardQueue keys(true);
  std::atomic<bool> breakPending{false};
  std::atomic<int> checks{0};
  auto poll = std::async(std::launch::async, [&] {
    return pollKey(keys, [&] {
      // Counted before the throw, so the count shows that a check ran whatever its outcome.
      ++checks;
      if (breakPending) throw ProgramBreak{};
    });
  });
  // A wake without a break goes on waiting; the break check after a wake
  // with a break pending ends the poll.
  ASSERT_TRUE(eventually([&] { return keys.keyAwaited(); }));
  keys.wake();
  ASSERT_TRUE(eventually([&] { return checks == 1 && keys.keyAwaited(); }));
  EXPECT_EQ(poll.wait_for(0s), std::future_status::timeout);
  // Set before the wake, so that the check the wake causes sees it; the other way round the poll
  // could check too early and sleep on.
  breakPending = true;
  keys.wake();
  ASSERT_EQ(poll.wait_for(patience), std::future_status::ready);
  // The exception was thrown on the poll's thread; the future keeps it and get() throws it here.
  EXPECT_THROW(poll.get(), ProgramBreak);
}

// Here the end comes after the poll has fallen asleep, so endOfInput itself must wake it. No
// callback is passed, and the result is ProgramEnd, not an empty text.
TEST(PollKey, RedirectedInputEndingWhileThePollWaits) {
  KeyboardQueue keys(true);
  auto poll = std::async(std::launch::async, [&] { return pollKey(keys); });
  ASSERT_TRUE(eventually([&] { return keys.keyAwaited(); }));
  keys.endOfInput();
  ASSERT_EQ(poll.wait_for(patience), std::future_status::ready);
  EXPECT_THROW(poll.get(), ProgramEnd);
}

}  // namespace
}  // namespace vorna
