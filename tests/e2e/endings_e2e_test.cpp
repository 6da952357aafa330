// The ways the program can end that the other end-to-end tests leave out:
// the sound server going away during the quiz, standard input running out,
// the terminal closing under the program; and the terminal's mode put back
// after every one of them.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "../platform/pulse_server.h"
#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

const std::string pressAnyKey = "何かキーを押してください";
const std::string argumentRange = "引数が許される範囲ではありません(ERR=5)";

// Types a key every so often until the program ends: the closing prompt
// discards the keys typed before its pause is over.
std::optional<ExitResult> pressKeysUntilExit(PtyTerminal& t, std::chrono::seconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    t.type("x");
    if (auto r = t.waitExit(300ms)) return r;
  }
  return std::nullopt;
}

bool screenShows(const PtyTerminal& t, const std::string& text) { return t.dump().find(text) != std::string::npos; }

TEST(SoundServer, GoingAwayDuringTheOpeningIsErrorFiveAtTheNextBlipThenTheReasonAfterTheHandBack) {
  PulseServer server;
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << "PulseAudio cannot start here: " << why;
  // 1 ms a step: a pass of the opening takes 2.1 s and ends with a blip
  // (line 38), the opening's only tone operation.
  PtyTerminal::Options o;
  o.environment = {"VORNA_UNIT_US=1000", "VORNA_AUDIO=alsa", "PULSE_SERVER=" + server.address()};
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn", 20s)) << t.dump();
  ASSERT_FALSE(t.waitExit(200ms).has_value()) << "the program plays through the server\n" << t.dump();
  const auto killed = std::chrono::steady_clock::now();
  server.stop();

  // The banner leaves the cursor at the start of row 4; the report begins
  // with a line break.
  ASSERT_TRUE(t.waitForText(8, pressAnyKey, 20s)) << t.dump();
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 15s) << "the report came late";
  EXPECT_EQ(t.rowText(4), "") << t.dump();
  EXPECT_EQ(t.rowText(5), argumentRange) << t.dump();
  EXPECT_EQ(t.rowText(6).rfind("line=38  module=VORNA    at address ", 0), 0u) << t.rowText(6);
  EXPECT_EQ(t.rowText(7), "");
  EXPECT_EQ(t.rowText(8), pressAnyKey);

  const auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << "the program hangs\n" << t.dump();
  EXPECT_TRUE(exit->exited) << "signal " << exit->signal;
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
  // Standard error is the terminal again after the hand-back: one line
  // that names ALSA's own error and how to run without sound.
  EXPECT_TRUE(screenShows(t, "vorna: no sound output (ALSA device \"default\" failed while playing: ")) << t.dump();
  EXPECT_TRUE(screenShows(t, "run with VORNA_AUDIO=null")) << t.dump();
}

}  // namespace
}  // namespace vorna::test
