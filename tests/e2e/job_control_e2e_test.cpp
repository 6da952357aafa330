// Signals from outside while the quiz runs: every signal that ends the
// program hands the terminal back first; a stop and a continue (SIGTSTP,
// SIGSTOP, CTRL+Z) give the terminal to the shell and take it again with
// the whole screen shown anew. A terminal that has stopped reading:
// stalled_terminal_e2e_test.cpp.

#include <signal.h>
#include <string.h>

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

std::string signalName(int signal) {
  if (signal >= SIGRTMIN) return "RTMIN_plus_" + std::to_string(signal - SIGRTMIN);
  const char* name = ::sigabbrev_np(signal);
  return name != nullptr ? name : std::to_string(signal);
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, HandsTheTerminalBackThenEndsTheProgramByIt) {
  const int sig = GetParam();
  PtyTerminal::Options o;
  o.wrapper = {"sh", "-c", "ulimit -c 0; exec \"$0\""};  // no core files
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  ASSERT_FALSE(sameMode(t.currentMode(), t.initialMode()));
  t.sendSignal(sig);
  auto exit = t.waitExit(10s);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_FALSE(exit->exited) << "exited with " << exit->status;
  EXPECT_EQ(exit->signal, sig);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.cell(1, 1).defaultBackground);
  EXPECT_EQ(t.output().find("\x1b[?1049h"), std::string::npos) << "never the alternate screen";
}

std::vector<int> endingSignals() {
  return {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF,      SIGXCPU,
          SIGXFSZ, SIGPWR, SIGSYS,  SIGTRAP, SIGSTKFLT, SIGIO,   SIGRTMIN,  SIGRTMIN + 1, SIGRTMAX};
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(endingSignals()),
                         [](const ::testing::TestParamInfo<int>& info) { return signalName(info.param); });

// Everything the terminal shows: each cell's text and colours (the right
// half of a wide character shows its left half's), and the cursor where it
// is visible.
struct Snapshot {
  std::vector<TerminalCell> cells;
  int cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = false;
  bool operator==(const Snapshot& o) const {
    if (cursorVisible != o.cursorVisible) return false;
    if (cursorVisible && (cursorRow != o.cursorRow || cursorColumn != o.cursorColumn)) return false;
    if (cells.size() != o.cells.size()) return false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const TerminalCell& a = cells[i];
      const TerminalCell& b = o.cells[i];
      if (a.text != b.text || a.width != b.width) return false;
      if (a.text.empty()) continue;
      if (!(a.foreground == b.foreground) || !(a.background == b.background) ||
          a.defaultBackground != b.defaultBackground)
        return false;
    }
    return true;
  }
};

Snapshot snapshot(const PtyTerminal& t) {
  Snapshot s;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) s.cells.push_back(t.cell(row, column));
  s.cursorRow = t.cursorRow();
  s.cursorColumn = t.cursorColumn();
  s.cursorVisible = t.cursorVisible();
  return s;
}

enum class Stop { tstpSignal, stopSignal, ctrlZ };

// Stops the program, lets "the shell" write on the screen (and, after a
// stop the program cannot see, put its own mode back), continues it, and
// checks that the terminal is the program's again with the very screen it
// showed before the stop.
void stopAndContinue(PtyTerminal& t, Stop how, const char* where) {
  t.waitFor([] { return false; }, 200ms);  // the screen settles
  const Snapshot before = snapshot(t);
  const termios programMode = t.currentMode();
  if (how == Stop::ctrlZ) {
    t.type("\x1a");
  } else {
    t.sendSignal(how == Stop::tstpSignal ? SIGTSTP : SIGSTOP);
  }
  ASSERT_TRUE(t.waitFor([&] { return t.stopped(); }, 10s)) << where << ": not stopped";
  if (how == Stop::stopSignal) {
    t.setMode(t.initialMode());
  } else {
    // Handed back before the stop.
    t.waitFor([] { return false; }, 100ms);
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << where;
    EXPECT_TRUE(t.cursorVisible()) << where;
  }
  t.writeAsAnotherProgram("\r\n[1]+  Stopped                 vorna\r\n$ fg\r\nvorna\r\n");
  t.sendSignal(SIGCONT);
  const bool shownAgain =
      t.waitFor([&] { return !t.stopped() && sameMode(t.currentMode(), programMode) && snapshot(t) == before; }, 10s);
  EXPECT_TRUE(shownAgain) << where << ": stopped " << t.stopped() << ", mode " << sameMode(t.currentMode(), programMode)
                          << "\n"
                          << t.dump();
}

// "n" at the continue prompt: the program ends with status 0, the
// terminal in the mode it was found in.
void answerNoAndEnd(PtyTerminal& t) {
  t.type("n");
  const auto exit = t.waitExit(10s);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_TRUE(exit->exited);
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

TEST(JobControl, StopAndContinueShowTheWholeScreenAgainThroughAWholeQuiz) {
  PtyTerminal::Options o;
  o.jobControl = true;
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  stopAndContinue(t, Stop::tstpSignal, "question-count prompt");
  t.type("5\r");
  ASSERT_TRUE(t.waitForText(6, noteCountPrompt)) << t.dump();
  t.type("2\r");
  for (int question = 1; question <= 5; ++question) {
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << "question " << question << "\n"
                                                                          << t.dump();
    if (question == 2) stopAndContinue(t, Stop::stopSignal, "answer prompt, SIGSTOP");
    if (question == 4) stopAndContinue(t, Stop::tstpSignal, "answer prompt, SIGTSTP");
    t.type("C\r");
  }
  ASSERT_TRUE(t.waitForText(18, continuePrompt)) << t.dump();
  stopAndContinue(t, Stop::tstpSignal, "continue prompt");
  ASSERT_NO_FATAL_FAILURE(answerNoAndEnd(t));
  EXPECT_NE(t.rowText(18).find(continuePrompt), std::string::npos) << "the results stay on the screen\n" << t.dump();
}

// Raw mode takes the signals off the keys: the program itself takes the
// terminal's suspend character (CTRL+Z here) as the stop, wherever a line
// is being typed, and the character never reaches the line.
TEST(JobControl, CtrlZTypedAtALineStopsTheProgramAndNeverReachesTheLine) {
  PtyTerminal::Options o;
  o.jobControl = true;
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.type("5");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(5) == questionCountPrompt + " 5"; })) << t.dump();
  stopAndContinue(t, Stop::ctrlZ, "question-count prompt");
  stopAndContinue(t, Stop::ctrlZ, "question-count prompt, once more");
  t.type("\r");
  ASSERT_TRUE(t.waitForText(6, noteCountPrompt)) << t.dump();
  EXPECT_EQ(t.rowText(5), questionCountPrompt + " 5") << "the count as typed, no suspend character in it";
  t.type("2\r");
  for (int question = 1; question <= 5; ++question) {
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << "question " << question << "\n"
                                                                          << t.dump();
    t.type("C");
    if (question == 1) {
      stopAndContinue(t, Stop::ctrlZ, "answer prompt");
      EXPECT_EQ(t.rowText(13), answerPrompt + " C") << t.dump();
    }
    t.type("\r");
  }
  ASSERT_TRUE(t.waitForText(18, continuePrompt)) << t.dump();
  ASSERT_NO_FATAL_FAILURE(answerNoAndEnd(t));
}

TEST(JobControl, CtrlZAtTheTerminalStopsTheProgramWhenTheKeysAreRedirected) {
  SilentPipe pipe("job_control", "stdin.fifo");
  ASSERT_TRUE(pipe.ok());
  PtyTerminal::Options o;
  o.jobControl = true;
  o.stdinFile = pipe.path();
  PtyTerminal t(o);
  // The opening's poll waits for the pipe.
  ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << t.dump();
  stopAndContinue(t, Stop::ctrlZ, "the opening");
  t.type("\x03");
  auto exit = t.waitExit(10s);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(t.rowText(4), "*Break*") << t.dump();
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

}  // namespace
}  // namespace vorna::test
