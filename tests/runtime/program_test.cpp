/*
 * Checks how a running program tracks its current line, reacts to break and pause keys, and leaves
 * by exception. Keys are posted to a BreakKeys object that the program shares, and they take
 * effect when the program next calls line or lineCheck. Ending, restarting and breaking each
 * surface as their own exception type.
 */
#include "runtime/program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/program_control.h"

namespace vorna {
namespace {

// A few program lines, 8 positions apart.
const LineNumberTable& someLines() {
  static const LineNumberTable table(
      {{0x10, 10}, {0x18, 15}, {0x20, 20}, {0x28, 85}, {0x30, 130}, {0x38, 450}, {0x40, 750}});
  return table;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Must stay above program, whose constructor receives it: members are built in order of
  // declaration.
  BreakKeys keys;
  Program program{keys, someLines()};
};

TEST_F(ProgramTest, LineMarksAStatementInsideThatLine) {
  for (int line : {10, 85, 130, 450, 750}) {
    program.line(line);
    EXPECT_EQ(program.failurePosition(), *program.lines().positionOf(line) + 1) << line;
    EXPECT_EQ(program.lines().lineAt(program.failurePosition()), line);
  }
}

TEST_F(ProgramTest, UnknownLineIsAProgrammingError) {
  EXPECT_EQ(program.failurePosition(), 0);
  // 11 lies between two known lines and 760 beyond the last; neither is rounded to a neighbour.
  EXPECT_THROW(program.line(11), std::logic_error);
  EXPECT_THROW(program.line(760), std::logic_error);
}

TEST_F(ProgramTest, PendingBreakIsTakenOnceAtTheNextLine) {
  program.line(10);
  keys.post(BreakKey::ctrlC);
  EXPECT_THROW(program.line(15), ProgramBreak);
  EXPECT_FALSE(keys.breakPending());
  EXPECT_NO_THROW(program.line(20));
  keys.post(BreakKey::stop);
  // lineCheck takes a pending break just as entering a line does.
  EXPECT_THROW(program.lineCheck(), ProgramBreak);
}

TEST_F(ProgramTest, CtrlQOutsideAPauseDoesNothing) {
  keys.post(BreakKey::resume);
  EXPECT_FALSE(keys.paused());
  EXPECT_FALSE(keys.breakPending());
  EXPECT_NO_THROW(program.lineCheck());
}

TEST_F(ProgramTest, PauseHoldsTheLineCheckUntilEnded) {
  struct Case {
    const char* name;
    BreakKey ending;
    bool breaks;
  };
  // CTRL+C and CTRL+Q only end a pause; STOP ends it and breaks.
  for (const Case& c : {Case{"ctrl+c", BreakKey::ctrlC, false}, Case{"ctrl+q", BreakKey::resume, false},
                        Case{"stop", BreakKey::stop, true}}) {
    // Posted before the thread starts, so the check cannot run ahead of the pause.
    keys.post(BreakKey::pause);
    std::atomic<bool> returned{false};
    // Needs a thread of its own because lineCheck blocks while paused, and the key that ends the
    // pause comes from this one. The result tells whether a break was thrown.
    auto check = std::async(std::launch::async, [&] {
      try {
        program.lineCheck();
        returned = true;
        return false;
      } catch (const ProgramBreak&) {
        returned = true;
        return true;
      }
    });
    // Held: no return while the pause lasts (a second CTRL+S changes nothing).
    keys.post(BreakKey::pause);
    EXPECT_EQ(check.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << c.name;
    EXPECT_FALSE(returned) << c.name;
    keys.post(c.ending);
    ASSERT_EQ(check.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
    EXPECT_EQ(check.get(), c.breaks) << c.name;
    EXPECT_FALSE(keys.paused());
  }
}

TEST_F(ProgramTest, ResetRunsTheStepsInOrderAndRestartThrowsAfterIt) {
  std::vector<std::string> order;
  program.onReset([&] { order.push_back("tones"); });
  program.onReset([&] { order.push_back("quiz"); });
  program.resetProgramState();
  EXPECT_EQ(order, (std::vector<std::string>{"tones", "quiz"}));
  order.clear();
  // The reset steps must have run by the time the exception arrives, in the order they were
  // registered.
  EXPECT_THROW(program.restartProgram(), ProgramRestart);
  EXPECT_EQ(order, (std::vector<std::string>{"tones", "quiz"}));
  order.clear();
  EXPECT_THROW(program.endProgram(), ProgramEnd);
  EXPECT_TRUE(order.empty()) << "the normal end resets nothing";
}

}  // namespace
}  // namespace vorna
