// Terminals smaller than the screen: 80 x 24 runs the quiz until row 25 is
// needed, and the notice shown then (or on anything smaller) keeps the keys
// working and lets nothing happen unseen: the typed line, a break, an error
// report and the closing prompt show below it, and stay readable after the
// end.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

const std::string functionKeyLine = "25 行目にファンクションキーの行が出ています。CTRL+T で消せます。";

PtyTerminal::Options sized(int rows, int columns) {
  PtyTerminal::Options o;
  o.rows = rows;
  o.columns = columns;
  return o;
}

// The first row holding the text, or 0.
int rowShowing(const PtyTerminal& t, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (t.rowText(row).find(text) != std::string::npos) return row;
  return 0;
}

// The first row that begins with the text, or 0.
int rowStarting(const PtyTerminal& t, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (t.rowText(row).rfind(text, 0) == 0) return row;
  return 0;
}

bool waitForShowing(PtyTerminal& t, const std::string& text) {
  return t.waitFor([&] { return rowShowing(t, text) > 0; });
}

// The closing prompt (the notice's own text holds it too, within a row).
bool waitForClosingPrompt(PtyTerminal& t) {
  return t.waitFor([&] { return rowStarting(t, pressAnyKey) > 0; });
}

TEST(TwentyFourRows, TheFunctionKeyRowBringsTheNoticeWhileTheKeysGoOnWorking) {
  PtyTerminal t(sized(24, 80));
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.type("\x14");  // CTRL+T: the function-key row on row 25
  ASSERT_TRUE(waitForShowing(t, functionKeyLine)) << t.dump();
  EXPECT_EQ(t.rowText(1), "この端末は 80 x 24 です。Vorna には 80 x 25 が必要です。") << t.dump();
  EXPECT_EQ(t.rowText(2), "This terminal is 80 x 24; Vorna needs 80 x 25.");
  EXPECT_GT(rowShowing(t, "Row 25 holds the function-key row; CTRL+T hides it."), 0) << t.dump();
  EXPECT_GT(rowShowing(t, "「tmux set status off」"), 0) << t.dump();
  EXPECT_GT(rowShowing(t, "To quit, press CTRL+C, then any key."), 0) << t.dump();
  // The line input goes on below the notice, with its cursor.
  t.type("5");
  ASSERT_TRUE(waitForShowing(t, questionCountPrompt + " 5")) << t.dump();
  // (The cursor is hidden while the key is handled.)
  EXPECT_TRUE(t.waitFor([&] { return t.cursorVisible(); })) << t.dump();
  EXPECT_EQ(t.cursorRow(), rowShowing(t, questionCountPrompt + " 5"));
  EXPECT_EQ(t.cursorColumn(), 12);
  // Hidden again, the screen is back as it stands.
  t.type("\x14");
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt + " 5")) << t.dump();
  EXPECT_EQ(rowShowing(t, "CTRL+T"), 0) << t.dump();
  EXPECT_NE(t.rowText(3).find("VER 0.8 Zarn"), std::string::npos) << t.dump();
  t.type("\r");
  EXPECT_TRUE(t.waitForText(6, "出音数(2 から 12まで)は?")) << t.dump();
}

// A break while the notice is up: "*Break*" and the closing prompt show
// on the notice, a key ends the program, and the hand-back on 80 x 24 puts
// rows 1..24 back in place with the cursor below the prompt.
TEST(TwentyFourRows, ABreakAtTheNoticeIsSeenAndStaysAfterTheEnd) {
  PtyTerminal t(sized(24, 80));
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.type("\x14");
  ASSERT_TRUE(waitForShowing(t, functionKeyLine)) << t.dump();
  t.type("\x03");
  ASSERT_TRUE(waitForClosingPrompt(t)) << t.dump();
  EXPECT_GT(rowShowing(t, functionKeyLine), 0) << "still the notice\n" << t.dump();
  const int breakRow = rowStarting(t, questionCountPrompt + " *Break*");
  EXPECT_GT(breakRow, 0) << t.dump();
  EXPECT_EQ(rowStarting(t, pressAnyKey), breakRow + 1) << t.dump();
  EXPECT_FALSE(t.waitExit(500ms).has_value()) << "the prompt waits for a key";
  const auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(rowShowing(t, "CTRL+T"), 0) << t.dump();
  EXPECT_EQ(t.rowText(5), questionCountPrompt + " *Break*") << t.dump();
  EXPECT_EQ(t.rowText(6), pressAnyKey);
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.cursorRow(), 7);
  EXPECT_EQ(t.cursorColumn(), 1);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

// On a terminal too small even for rows 1..24 the quiz runs behind the
// notice: an error report and the closing prompt show below it, and after
// the end the screen's text is left as lines.
TEST(SmallTerminal, AnErrorReportAtTheNoticeIsSeenAndLeftAsText) {
  PtyTerminal t(sized(20, 60));
  ASSERT_TRUE(waitForShowing(t, "This terminal is 60 x 20; Vorna needs 80 x 24.")) << t.dump();
  ASSERT_TRUE(waitForShowing(t, questionCountPrompt)) << t.dump();
  t.type("1E39\r");
  ASSERT_TRUE(waitForClosingPrompt(t)) << t.dump();
  const int message = rowShowing(t, "計算結果がオーバーフローしました(ERR=6)");
  ASSERT_GT(message, 0) << t.dump();
  EXPECT_EQ(t.rowText(message + 1).rfind("line=85  module=VORNA", 0), 0u) << t.dump();
  EXPECT_GT(rowShowing(t, "Vorna needs 80 x 24"), 0) << "still the notice\n" << t.dump();
  const auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(rowShowing(t, "Vorna needs"), 0) << "the notice is gone\n" << t.dump();
  // The report's rows, in order, the shell below them.
  const int typed = rowShowing(t, questionCountPrompt + " 1E39");
  ASSERT_GT(typed, 0) << t.dump();
  EXPECT_EQ(rowShowing(t, "計算結果がオーバーフローしました(ERR=6)"), typed + 2) << t.dump();
  EXPECT_EQ(t.rowText(typed + 3).rfind("line=85  module=VORNA", 0), 0u) << t.dump();
  EXPECT_EQ(rowStarting(t, pressAnyKey), typed + 5) << t.dump();
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.cursorRow(), typed + 6);
  EXPECT_EQ(t.cursorColumn(), 1);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

// Only a terminal too small for the quiz (80 x 24 runs it) is asked to
// grow, never to shrink in either direction, and not inside tmux or screen,
// which keep their windows' sizes. One that took the request is asked back
// to its own size at the end; one that did not is left alone.
TEST(SmallTerminal, ATerminalIsAskedToGrowOnlyWhenTooSmallAndAskedBackAtTheEnd) {
  struct Case {
    int rows, columns;
    std::vector<std::string> environment;
    std::string request;  // "" when none is due
    bool honoured = false;
  };
  const std::vector<Case> cases = {
      {20, 60, {}, "\x1b[8;25;80t", true},
      {20, 60, {}, "\x1b[8;25;80t", false},
      {20, 100, {}, "\x1b[8;25;100t", true},
      {30, 79, {}, "\x1b[8;30;80t", true},
      {24, 80, {}, ""},
      {25, 80, {}, ""},
      {20, 60, {"TMUX=/tmp/tmux-1000/default,1,0"}, ""},
      {20, 60, {"TERM=screen-256color", "STY=1.pts-0.host"}, ""},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.columns) + " x " + std::to_string(c.rows) +
                              (c.environment.empty() ? "" : " " + c.environment[0]) + (c.honoured ? ", taken" : "");
    SCOPED_TRACE(label);
    PtyTerminal::Options o;
    o.rows = c.rows;
    o.columns = c.columns;
    o.environment = c.environment;
    PtyTerminal t(o);
    ASSERT_TRUE(waitForShowing(t, questionCountPrompt)) << t.dump();
    const std::string& out = t.output();
    if (c.request.empty()) {
      EXPECT_EQ(out.find("\x1b[8;"), std::string::npos);
    } else {
      EXPECT_NE(out.find(c.request), std::string::npos);
    }
    if (c.honoured) {
      const int rows = c.request == "\x1b[8;30;80t" ? 30 : 25;
      t.resize(rows, c.columns < 80 ? 80 : c.columns);
      ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
    }
    const std::size_t beforeEnd = t.output().size();
    t.type("\x03");
    const auto exit = pressKeysUntilExit(t);
    ASSERT_TRUE(exit && exit->exited) << t.dump();
    const std::string atTheEnd = t.output().substr(beforeEnd);
    const std::string back = "\x1b[8;" + std::to_string(c.rows) + ";" + std::to_string(c.columns) + "t";
    if (c.honoured) {
      EXPECT_NE(atTheEnd.find(back), std::string::npos) << "asked back to its own size";
    } else {
      EXPECT_EQ(atTheEnd.find("\x1b[8;"), std::string::npos) << "no size asked at the end";
    }
  }
}

// kitty opens at 71 x 20 unless told otherwise: its notice says how to
// start it at the size.
TEST(SmallTerminal, TheNoticeInKittySaysHowToOpenItAtTheSize) {
  for (const std::string kitty : {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"}) {
    SCOPED_TRACE(kitty);
    PtyTerminal::Options o;
    o.rows = 20;
    o.columns = 71;
    o.environment = {kitty};
    PtyTerminal t(o);
    // The quiz goes on below the notice.
    ASSERT_TRUE(waitForShowing(t, questionCountPrompt)) << t.dump();
    EXPECT_GT(rowShowing(t, "To open kitty at 80 x 25, start it as:"), 0) << t.dump();
    EXPECT_GT(rowShowing(t, "kitty -o remember_window_size=no -o initial_window_width=80c"), 0) << t.dump();
    EXPECT_GT(rowShowing(t, "initial_window_height=25c"), 0) << t.dump();
    EXPECT_GT(rowShowing(t, "To quit, press CTRL+C"), 0) << t.dump();
  }
  PtyTerminal other(sized(20, 71));
  ASSERT_TRUE(waitForShowing(other, questionCountPrompt)) << other.dump();
  EXPECT_EQ(rowShowing(other, "kitty"), 0) << other.dump();
}

}  // namespace
}  // namespace vorna::test
