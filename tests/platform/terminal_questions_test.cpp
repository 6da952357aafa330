#include "platform/terminal_questions.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace vorna {
namespace {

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
  int master = -1;
  int slave = -1;
};

TEST_F(QuestionsTest, ASilentTerminalLeavesEverythingUnknownAndTheKeysTyped) {
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  ASSERT_EQ(::write(master, "ab", 2), 2);
  std::string typed;
  const TerminalAnswers answers = askTerminal(terminal, typed, std::chrono::milliseconds(50));
  EXPECT_EQ(readMaster(), terminalQuestions);
  EXPECT_FALSE(answers.complete);
  EXPECT_FALSE(answers.background);
  EXPECT_FALSE(answers.cursorShape);
  EXPECT_EQ(typed, "ab");
}

TEST_F(QuestionsTest, TheAnswersEndTheWait) {
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  std::string typed;
  // A wait far longer than any test: the last answer must end it.
  auto asked = std::async(std::launch::async,
                          [&] { return askTerminal(terminal, typed, std::chrono::minutes(10)); });
  ASSERT_EQ(readMaster(), terminalQuestions);
  const std::string answers = "x\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1bP1$r6 q\x1b\\\x1b[?1;2c";
  ASSERT_EQ(::write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  ASSERT_EQ(asked.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const TerminalAnswers got = asked.get();
  EXPECT_TRUE(got.complete);
  EXPECT_EQ(got.background, (Rgb24{255, 255, 255}));
  EXPECT_EQ(got.cursorShape, 6);
  EXPECT_EQ(typed, "x");
}

TEST_F(QuestionsTest, NothingIsAskedWhenTheKeyboardIsNotTheTerminal) {
  Terminal terminal(slave, false, -1);
  ASSERT_TRUE(terminal.enterRawMode());
  std::string typed;
  const TerminalAnswers answers = askTerminal(terminal, typed);
  EXPECT_FALSE(answers.complete);
  pollfd p{master, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 100), 0) << "no question written";
}

}  // namespace
}  // namespace vorna
