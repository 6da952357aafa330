#include "platform/terminal/terminal_questions.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "support/eventually.h"
#include "support/virtual_time.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::patience;

class QuestionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    ::close(master);
    ::close(slave);
  }
  std::string readMaster() {
    std::string got;
    char buffer[256];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 200) > 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
      if (got.find("\x1b[c") != std::string::npos) break;
    }
    return got;
  }
  // The bytes waiting to be read at the slave.
  int unread() const {
    int count = 0;
    return ::ioctl(slave, FIONREAD, &count) == 0 ? count : -1;
  }
  int master = -1;
  int slave = -1;
  test::VirtualSteadyTime time;
};

TEST_F(QuestionsTest, ASilentTerminalLeavesEverythingUnknownAndTheKeysTyped) {
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  // Bytes written to the master reach the slave a moment later: the keys
  // typed before the questions are there when they are asked.
  ASSERT_EQ(::write(master, "ab", 2), 2);
  pollfd arrived{slave, POLLIN, 0};
  ASSERT_EQ(::poll(&arrived, 1, 10000), 1);
  std::string typed;
  const auto askedAt = time.now();
  auto asked = std::async(std::launch::async, [&] { return askTerminal(terminal, typed, answerWait, time); });
  EXPECT_EQ(readMaster(), terminalQuestions);
  ASSERT_TRUE(test::eventually([&] { return unread() == 0; }));
  ASSERT_TRUE(time.awaitPollUntil(askedAt + answerWait));
  // The wait ends answerWait after the questions; a key typed meanwhile
  // does not make it longer.
  time.advance(answerWait - 50ms);
  const std::size_t pollsBefore = time.pollsBegun();
  ASSERT_EQ(::write(master, "c", 1), 1);
  ASSERT_TRUE(test::eventually([&] { return time.pollsBegun() > pollsBefore; })) << "the key is not read";
  ASSERT_TRUE(time.awaitPollUntil(askedAt + answerWait)) << "the key made the wait longer";
  time.advance(50ms);
  ASSERT_EQ(asked.wait_for(patience), std::future_status::ready) << "the wait goes on past its limit";
  const TerminalAnswers answers = asked.get();
  EXPECT_FALSE(answers.complete);
  EXPECT_FALSE(answers.background);
  EXPECT_FALSE(answers.cursorShape);
  EXPECT_EQ(typed, "abc");
}

TEST_F(QuestionsTest, TheAnswersEndTheWait) {
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  std::string typed;
  const auto askedAt = time.now();
  // Time stands still: only the last answer can end the wait.
  auto asked = std::async(std::launch::async, [&] { return askTerminal(terminal, typed, answerWait, time); });
  ASSERT_EQ(readMaster(), terminalQuestions);
  const std::string answers = "x\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1bP1$r6 q\x1b\\\x1b[?1;2c";
  ASSERT_EQ(::write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  ASSERT_EQ(asked.wait_for(patience), std::future_status::ready);
  const TerminalAnswers got = asked.get();
  EXPECT_TRUE(got.complete);
  EXPECT_EQ(got.background, (Rgb24{255, 255, 255}));
  EXPECT_EQ(got.cursorShape, 6);
  EXPECT_EQ(typed, "x");
  EXPECT_EQ(time.now(), askedAt);
}

TEST_F(QuestionsTest, NothingIsAskedWhenTheKeyboardIsNotTheTerminal) {
  Terminal terminal(slave, false, -1);
  ASSERT_TRUE(terminal.enterRawMode());
  std::string typed;
  const TerminalAnswers answers = askTerminal(terminal, typed, answerWait, time);
  EXPECT_FALSE(answers.complete);
  // A mark written after it: whatever comes before the mark was written by
  // the call.
  ASSERT_EQ(::write(slave, "!", 1), 1);
  std::string got;
  char c = 0;
  pollfd p{master, POLLIN, 0};
  while (got.find('!') == std::string::npos && ::poll(&p, 1, 10000) > 0 && ::read(master, &c, 1) == 1) got += c;
  EXPECT_EQ(got, "!") << "no question written";
}

}  // namespace
}  // namespace vorna
