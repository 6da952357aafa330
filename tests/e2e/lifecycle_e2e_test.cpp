// The program's start and end as a user's terminal sees them: the opening,
// the break with its closing prompt, run-time error reports on the screen
// and in a redirected standard output, signals, bad settings.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/faked_clock.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

// ANSI palette indexes of the screen's colours.
constexpr int ansiGreen = 2;
constexpr int ansiBlue = 4;

const char* const questionCountPrompt = "出題数は";
const char* const pressAnyKey = "何かキーを押してください";

// Display width of a UTF-8 text on the program's screen: every character
// that is not ASCII takes two columns.
struct Glyph {
  std::string text;
  int width;
};
std::vector<Glyph> glyphsOf(const std::string& utf8) {
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    glyphs.push_back({utf8.substr(i, n), n == 1 ? 1 : 2});
    i += n;
  }
  return glyphs;
}

// The report's line row for line 85: "line=85", two blanks, the module
// name, and an address of two groups of four upper-case hex digits.
bool isLine85Row(const std::string& row) {
  const std::string prefix = "line=85  module=VORNA    at address ";
  if (row.size() != prefix.size() + 9 || row.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < row.size(); ++i) {
    char ch = row[i];
    bool hex = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
    if (i == prefix.size() + 4 ? ch != ':' : !hex) return false;
  }
  return true;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vorna_lifecycle_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

PtyTerminal::Options withUnit(const char* unit) {
  PtyTerminal::Options o;
  o.environment = {std::string("VORNA_UNIT_US=") + unit};
  return o;
}

TEST(Opening, BannerSettlesInGreenOnTheBlueBackground) {
  PtyTerminal t;
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  const std::vector<std::string>& banner = bannerRows();
  const int widths[] = {60, 60, 74};
  for (int row = 1; row <= 3; ++row) {
    int column = 1;
    for (const Glyph& g : glyphsOf(banner[row - 1])) {
      TerminalCell c = t.cell(row, column);
      EXPECT_EQ(c.text, g.text) << "row " << row << " column " << column << "\n" << t.dump();
      EXPECT_EQ(c.width, g.width) << "row " << row << " column " << column;
      if (g.text != " ") {
        EXPECT_EQ(c.foreground, t.paletteColour(ansiGreen)) << "row " << row << " column " << column;
      }
      column += g.width;
    }
    EXPECT_EQ(column - 1, widths[row - 1]) << "row " << row;
    // The whole row, banner and blanks alike, stands on the blue plane.
    for (int col = 1; col <= 80; ++col) {
      TerminalCell c = t.cell(row, col);
      EXPECT_FALSE(c.defaultBackground) << "row " << row << " column " << col;
      EXPECT_EQ(c.background, t.paletteColour(ansiBlue)) << "row " << row << " column " << col;
    }
  }
  EXPECT_EQ(t.cell(24, 80).background, t.paletteColour(ansiBlue));
}

TEST(BreakKey, DuringTheOpeningWritesBreakAndTheClosingPrompt) {
  // 1 ms per step: each colour step of the opening waits 0.3 s, so once a
  // whole banner shows, the break arrives during a wait, with the cursor
  // below the banner.
  PtyTerminal t(withUnit("1000"));
  ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << t.dump();
  ASSERT_FALSE(sameMode(t.currentMode(), t.initialMode())) << "the keyboard should be in raw mode";
  t.type("\x03");
  // The banner leaves the cursor at the start of row 4.
  ASSERT_TRUE(t.waitForText(5, pressAnyKey)) << t.dump();
  EXPECT_EQ(t.rowText(4), "*Break*") << t.dump();
  EXPECT_EQ(t.rowText(5), pressAnyKey);
  EXPECT_FALSE(t.waitExit(500ms).has_value()) << "the prompt waits for a key";
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_TRUE(exit->exited);
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
  // The console is handed back: the cursor shows again below the prompt,
  // the blue background is gone, the text stays.
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.cursorRow(), 6);
  EXPECT_EQ(t.cursorColumn(), 1);
  EXPECT_TRUE(t.cell(4, 1).defaultBackground);
  EXPECT_EQ(t.rowText(4), "*Break*");
}

TEST(BreakKey, KeysTypedBeforeTheBreakDoNotAnswerThePrompt) {
  PtyTerminal t(withUnit("1000"));
  ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << t.dump();
  t.type("abc\x03");
  ASSERT_TRUE(t.waitForText(5, pressAnyKey)) << t.dump();
  // The prompt's pause is 2000 steps (2 s here); the keys typed before the
  // break are gone by then, so the program is still waiting afterwards.
  EXPECT_FALSE(t.waitExit(3s).has_value()) << t.dump();
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->status, 0);
}

TEST(PauseKey, HoldsTheProgramUntilCtrlCOrCtrlQResumesOrStopBreaks) {
  PtyTerminal t(withUnit("300"));
  ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << t.dump();
  t.type("\x13");  // CTRL+S
  // Held at the next line check: once the last banner line in progress is
  // out, nothing more is written.
  t.waitFor([] { return false; }, 1s);
  const std::size_t held = t.output().size();
  t.waitFor([] { return false; }, 2s);
  EXPECT_EQ(t.output().size(), held) << "the screen changed while paused";
  EXPECT_EQ(t.rowText(5).find(questionCountPrompt), std::string::npos);
  t.type("\x03");  // CTRL+C only ends the pause
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt, 30s)) << t.dump();
  EXPECT_EQ(t.output().find("*Break*"), std::string::npos) << t.dump();
  // CTRL+Q ends a pause as CTRL+C does and is never typed: the key typed
  // after it is the first character of the answer.
  t.type("\x13");
  t.type("\x11");
  t.type("7");
  ASSERT_TRUE(t.waitForText(5, std::string(questionCountPrompt) + "? 7")) << t.dump();
  // Paused at the prompt, the STOP key (F12) ends the pause with a break.
  t.type("\x13");
  t.type("\x1b[24~");
  ASSERT_TRUE(t.waitForText(6, pressAnyKey)) << t.dump();
  EXPECT_EQ(t.rowText(5), std::string(questionCountPrompt) + "? 7*Break*");
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_EQ(exit->status, 0);
}

TEST(BreakKey, InterruptSignalBreaksWhenTheKeyboardIsNotTheTerminal) {
  // Standard input is a pipe kept open (and empty) by the test: the
  // terminal only shows the screen. It stops echoing but keeps its
  // interrupt key, so CTRL+C is the terminal's SIGINT.
  std::string fifo = tempPath("stdin.fifo");
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int keepOpen = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(keepOpen, 0);
  PtyTerminal::Options o = withUnit("1000");
  o.stdinFile = fifo;
  {
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << t.dump();
    const termios during = t.currentMode();
    EXPECT_EQ(during.c_lflag & ECHO, 0u) << "keys typed at the screen must not echo over it";
    EXPECT_NE(during.c_lflag & ISIG, 0u) << "CTRL+C must still raise the interrupt";
    t.type("\x03");  // the terminal turns it into SIGINT
    auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << t.dump();
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << "the terminal's own mode comes back";
    EXPECT_TRUE(exit->exited) << "signal " << exit->signal;
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(t.rowText(4), "*Break*") << t.dump();
    // Standard input is not the console: no closing prompt.
    EXPECT_EQ(t.output().find(pressAnyKey), std::string::npos);
  }
  ::close(keepOpen);
  ::unlink(fifo.c_str());
}

TEST(Signals, FatalSignalsStillPutTheTerminalBack) {
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
    // During the opening, where the cursor is hidden.
    PtyTerminal::Options o = withUnit("1000");
    o.wrapper = {"sh", "-c", "ulimit -c 0; exec \"$0\""};
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << t.dump();
    ASSERT_FALSE(t.cursorVisible());
    ASSERT_FALSE(sameMode(t.currentMode(), t.initialMode()));
    t.sendSignal(sig);
    auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << "signal " << sig;
    EXPECT_FALSE(exit->exited) << "signal " << sig << ": exited with " << exit->status;
    EXPECT_EQ(exit->signal, sig);
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << "signal " << sig;
    EXPECT_TRUE(t.cursorVisible()) << "signal " << sig;
  }
}

TEST(Signals, ResizeShowsTheScreenAgainOnceLargeEnough) {
  PtyTerminal t;
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.resize(20, 60);
  // The program's notice names the size it found (the emulator's own
  // resize has already moved the rows, so the banner alone tells nothing).
  auto noticeShown = [&] {
    for (int row = 1; row <= 20; ++row)
      if (t.rowText(row).find("60 x 20") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(t.waitFor(noticeShown, 10s)) << t.dump();
  t.resize(25, 80);
  ASSERT_TRUE(t.waitForText(1, "＊＊＊", 10s)) << t.dump();
  EXPECT_TRUE(t.waitForText(5, questionCountPrompt, 10s)) << t.dump();
}

TEST(StartUp, TooSmallATerminalIsAskedToGrowAndTheQuizShowsOnceItDoes) {
  PtyTerminal::Options o;
  o.rows = 20;
  o.columns = 60;
  PtyTerminal t(o);
  auto asked = [&] { return t.output().find("\x1b[8;25;80t") != std::string::npos; };
  ASSERT_TRUE(t.waitFor(asked, 10s)) << t.dump();
  t.resize(25, 80);
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  EXPECT_NE(t.rowText(3).find("VER 0.8 Zarn"), std::string::npos) << t.dump();
  EXPECT_EQ(t.output().find("\x1b[8;25;80t"), t.output().rfind("\x1b[8;25;80t")) << "asked once only";
}

TEST(StartUp, LargeEnoughATerminalIsNotAskedToResize) {
  PtyTerminal::Options o;
  o.rows = 30;
  o.columns = 100;
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  EXPECT_EQ(t.output().find("\x1b[8;"), std::string::npos);
}

TEST(Settings, BadValuesEndAtOnceAndLeaveTheTerminalAlone) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> wrapper;
    std::string named;  // what the message on standard error names
  };
  const std::vector<Case> cases = {
      {{"VORNA_UNIT_US=abc"}, {}, "VORNA_UNIT_US"},
      {{"VORNA_UNIT_US=-1"}, {}, "VORNA_UNIT_US"},
      {{"VORNA_UNIT_US=1e3"}, {}, "VORNA_UNIT_US"},
      {{"VORNA_UNIT_US="}, {}, "VORNA_UNIT_US"},
      {{"VORNA_AUDIO=speaker"}, {}, "VORNA_AUDIO"},
      // libpulse would abort on a server name this long.
      {{"VORNA_AUDIO=pulse:" + std::string(10240, 'a')}, {}, "at most 1024 bytes"},
      {{"VORNA_HISTORY="}, {}, "VORNA_HISTORY"},
      {{"VORNA_HISTORY=on", "HOME=", "XDG_STATE_HOME="}, {}, "VORNA_HISTORY"},
      {{"VORNA_COLOUR=16"}, {}, "VORNA_COLOUR"},
      {{"VORNA_TIMBRE=violin"}, {}, "VORNA_TIMBRE"},
      // Without FluidSynth's library the message names it; with it, the
      // SoundFont that cannot be read.
      {{"VORNA_TIMBRE=gm:1", "VORNA_SOUNDFONT=/nonexistent/vorna.sf2"}, {}, "VORNA_TIMBRE=gm:1 cannot be played"},
      {{}, {"sh", "-c", "exec \"$0\" --fast"}, "usage"},
  };
  for (const auto& c : cases) {
    PtyTerminal::Options o;
    o.environment = c.environment;
    o.wrapper = c.wrapper;
    PtyTerminal t(o);
    auto exit = t.waitExit(10s);
    std::string label = c.environment.empty() ? "arguments" : c.environment[0];
    ASSERT_TRUE(exit.has_value()) << label;
    EXPECT_TRUE(exit->exited) << label;
    EXPECT_EQ(exit->status, 2) << label;
    EXPECT_NE(t.output().find(c.named), std::string::npos) << label << ": " << t.output();
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << label << ": the console was touched";
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << label;
  }
}

TEST(ErrorReport, OnTheScreenBelowThePromptThenTheClosingPrompt) {
  PtyTerminal t;
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.type("1E39\r");
  ASSERT_TRUE(t.waitForText(10, pressAnyKey)) << t.dump();
  EXPECT_EQ(t.rowText(5), "出題数は? 1E39");
  EXPECT_EQ(t.rowText(6), "");
  EXPECT_EQ(t.rowText(7), "計算結果がオーバーフローしました(ERR=6)");
  EXPECT_TRUE(isLine85Row(t.rowText(8))) << t.rowText(8);
  EXPECT_EQ(t.rowText(9), "");
  EXPECT_EQ(t.rowText(10), pressAnyKey);
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_TRUE(exit->exited);
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

TEST(ErrorReport, ToRedirectedStandardOutputWithoutTheClosingPrompt) {
  struct Case {
    const char* typed;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"1E39", "計算結果がオーバーフローしました(ERR=6)"},
      {"1E400", "計算結果がオーバーフローしました(ERR=6)"},
      {"5.5%", "変数,式の型が一致しません(ERR=13)"},
      {"&J", "構文に誤りがあります(ERR=2)"},
  };
  for (const auto& c : cases) {
    std::string out = tempPath("stdout.txt");
    PtyTerminal::Options o;
    o.stdoutFile = out;
    PtyTerminal t(o);
    // The screen goes to the controlling terminal.
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << c.typed << "\n" << t.dump();
    t.type(std::string(c.typed) + "\r");
    auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << c.typed << "\n" << t.dump();
    EXPECT_TRUE(exit->exited) << c.typed;
    EXPECT_EQ(exit->status, 0) << c.typed;
    std::string report = readFile(out);
    // CR LF, the message, CR LF, the line row, CR LF.
    const std::string head = "\r\n" + std::string(c.message) + "\r\n";
    ASSERT_GT(report.size(), head.size() + 2) << c.typed << ": [" << report << "]";
    EXPECT_EQ(report.substr(0, head.size()), head) << c.typed << ": [" << report << "]";
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n") << c.typed;
    EXPECT_TRUE(isLine85Row(report.substr(head.size(), report.size() - head.size() - 2)))
        << c.typed << ": [" << report << "]";
    EXPECT_EQ(t.output().find(pressAnyKey), std::string::npos) << c.typed;
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << c.typed;
    ::unlink(out.c_str());
  }
}

TEST(Waits, TakeTheirTimeAlsoUnderAFakedClock) {
  // The opening counts 7 passes of 7 steps of 300 units before the first
  // prompt: at 100 us a unit, at least 1.47 s, whatever the clock says.
  struct Case {
    const char* name;
    std::vector<std::string> wrapper;
    std::vector<std::string> environment;
  };
  const auto faked = test::fakedClockEnvironment("@2026-01-01 12:00:30");
  ASSERT_TRUE(faked.has_value()) << "libfaketime is not installed (Debian package faketime)";
  std::vector<std::string> monotonicKept = *faked;
  monotonicKept.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  const std::vector<Case> cases = {
      {"real clock", {}, {}},
      {"faked clock", {}, *faked},
      {"faked real-time clock only", {}, monotonicKept},
  };
  for (const auto& c : cases) {
    PtyTerminal::Options o;
    o.wrapper = c.wrapper;
    o.environment = c.environment;
    o.environment.push_back("VORNA_UNIT_US=100");
    auto start = std::chrono::steady_clock::now();
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt, 60s)) << c.name << "\n" << t.dump();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1470ms) << c.name;
  }
}

TEST(Audio, WithoutASoundDeviceTheFirstResetFailsAndTheReasonFollowsTheHandBack) {
  PtyTerminal::Options o;
  o.environment = {"VORNA_AUDIO=alsa:vorna_no_such_device"};
  PtyTerminal t(o);
  // Every tone operation raises error 5 without a generator, the tone
  // player's reset at line 10 first; the screen was just cleared, so the
  // report starts at the top.
  ASSERT_TRUE(t.waitForText(5, pressAnyKey)) << t.dump();
  EXPECT_EQ(t.rowText(2), "引数が許される範囲ではありません(ERR=5)");
  EXPECT_EQ(t.rowText(3).substr(0, 17), "line=10  module=V") << t.rowText(3);
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_EQ(exit->status, 0);
  std::string after = t.rowText(6) + t.rowText(7);
  EXPECT_NE(after.find("vorna_no_such_device"), std::string::npos) << t.dump();
  EXPECT_NE(after.find("VORNA_AUDIO=null"), std::string::npos) << t.dump();
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

}  // namespace
}  // namespace vorna::test
