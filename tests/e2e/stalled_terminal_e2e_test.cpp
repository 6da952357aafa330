// A terminal that has stopped reading (its output buffer full after a
// resize storm) holds the program's writes, but never a signal: an ending
// signal still ends the program in bounded time and hands back what it
// can, also when a stop or a continue came first.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

// Every resize repaints the whole screen, until the terminal's buffer is
// full and the repaint waits in a write.
void resizeStormWhileStalled(PtyTerminal& t) {
  t.stallOutput(true);
  for (int i = 0; i < 60; ++i) {
    if (i % 2 == 0) {
      t.resize(30, 100);
    } else {
      t.resize(25, 80);
    }
    t.waitFor([] { return false; }, 10ms);
  }
}

TEST(StalledTerminal, AnEndingSignalEndsTheProgramWhileTheTerminalDoesNotRead) {
  for (int sig : {SIGTERM, SIGHUP}) {
    PtyTerminal t;
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
    resizeStormWhileStalled(t);
    t.sendSignal(sig);
    auto exit = t.waitExit(10s);  // reads nothing while it waits
    ASSERT_TRUE(exit.has_value()) << "signal " << sig << ": the program waits for the terminal";
    EXPECT_FALSE(exit->exited) << "signal " << sig;
    EXPECT_EQ(exit->signal, sig);
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << "signal " << sig;
    t.stallOutput(false);
  }
}

TEST(StalledTerminal, AStopOrContinueFirstKeepsNoEndingSignalWaiting) {
  struct Case {
    const char* name;
    std::vector<int> first;  // sent before the ending signal, 100 ms apart
    int ending;
  };
  const std::vector<Case> cases = {
      {"SIGTSTP, then SIGTERM", {SIGTSTP}, SIGTERM},
      {"SIGTSTP, SIGCONT, then SIGTERM", {SIGTSTP, SIGCONT}, SIGTERM},
      {"SIGTSTP, SIGCONT, then SIGHUP", {SIGTSTP, SIGCONT}, SIGHUP},
      {"SIGCONT, then SIGTERM", {SIGCONT}, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal::Options o;
    o.jobControl = true;  // so that SIGTSTP would really stop the program
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
    resizeStormWhileStalled(t);
    for (int sig : c.first) {
      t.sendSignal(sig);
      t.waitFor([] { return false; }, 100ms);
    }
    EXPECT_FALSE(t.stopped()) << "stopped before the terminal was handed back";
    t.sendSignal(c.ending);
    // A hang guard, not a measure of speed: the end waits at most 0.5 s a
    // write.
    auto exit = t.waitExit(10s);  // reads nothing while it waits
    ASSERT_TRUE(exit.has_value()) << "the program waits for the terminal; stopped " << t.stopped();
    EXPECT_FALSE(exit->exited) << "exited with " << exit->status;
    EXPECT_EQ(exit->signal, c.ending);
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
    t.stallOutput(false);
  }
}

TEST(StalledTerminal, AStopAndAContinueWhileStalledLeaveTheProgramRunningWithItsScreenOnceItReads) {
  PtyTerminal::Options o;
  o.jobControl = true;
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  const termios programMode = t.currentMode();
  resizeStormWhileStalled(t);
  // The continue comes while the hand-back still waits for the terminal.
  t.sendSignal(SIGTSTP);
  t.waitFor([] { return false; }, 100ms);
  t.sendSignal(SIGCONT);
  t.waitFor([] { return false; }, 100ms);
  t.stallOutput(false);
  // The stop is dropped; the terminal is taken once more, in the program's
  // mode, with the whole screen shown.
  ASSERT_TRUE(t.waitFor([&] {
    return !t.stopped() && sameMode(t.currentMode(), programMode) && t.rowText(5) == questionCountPrompt;
  })) << "stopped "
      << t.stopped() << "\n"
      << t.dump();
  t.type("\x03");
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt + " *Break*")) << t.dump();
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_EQ(exit->status, 0);
  // Taken twice, the saved mode would have been the program's own.
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

}  // namespace
}  // namespace vorna::test
