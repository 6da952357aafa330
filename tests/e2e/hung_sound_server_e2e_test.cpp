// A sound server that is hung when the program starts: the opening of the
// output (ALSA's pulse plugin, or PulseAudio itself) waits for it at most
// 2 s, with the terminal already taken, and the break keys typed meanwhile
// are honoured.

#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/pulse_server.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

// Continues the stopped server whatever the test meets, so that it can be
// stopped at the end, and lets it take the connections it left waiting: a
// stopped server's socket queues only a few, and one more is refused at
// once instead of waiting for an answer.
struct ContinueAtEnd {
  pid_t pid;
  ~ContinueAtEnd() {
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(300ms);
  }
};

TEST(HungSoundServer, ABreakKeyTypedWhileTheOutputOpensIsHonoured) {
  struct Case {
    const char* name;
    std::string audio;  // VORNA_AUDIO, or empty for none
    std::string key;
    std::string reason;  // the start of the reason on standard error
  };
  const std::string ctrlC = "\x03";
  const std::string stop = "\x1b[24~";
  const std::string throughAlsa = "cannot open ALSA device \"" + PulseServer::alsaDevice() + "\"";
  const std::string throughPulse = "cannot connect to PulseAudio server";
  const std::vector<Case> cases = {
      {"ALSA, CTRL+C", "alsa:" + PulseServer::alsaDevice(), ctrlC, throughAlsa},
      {"ALSA, STOP (F12)", "alsa:" + PulseServer::alsaDevice(), stop, throughAlsa},
      {"PulseAudio, CTRL+C", "pulse", ctrlC, throughPulse},
      {"PulseAudio, STOP (F12)", "pulse", stop, throughPulse},
      // Unset: PulseAudio is tried first, and a server that takes the
      // connection and does not answer is not waited for again through
      // ALSA.
      {"unset, CTRL+C", "", ctrlC, throughPulse},
  };
  PulseServer server;
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << "PulseAudio cannot start here: " << why;
  ASSERT_GT(server.pid(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::kill(server.pid(), SIGSTOP), 0);
    ContinueAtEnd continueServer{server.pid()};
    PtyTerminal::Options o;
    o.environment = {"PULSE_SERVER=" + server.address()};
    if (c.audio.empty()) {
      o.wrapper = {"env", "-u", "VORNA_AUDIO"};
    } else {
      o.environment.push_back("VORNA_AUDIO=" + c.audio);
    }
    PtyTerminal t(o);
    // The terminal is taken (raw mode) before the output is opened; the
    // open then waits for the server.
    ASSERT_TRUE(t.waitFor([&] { return !sameMode(t.currentMode(), t.initialMode()); })) << t.dump();
    t.waitFor([] { return false; }, 300ms);
    t.type(c.key);
    // A hang guard: the open gives up after 2 s.
    ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("*Break*") != std::string::npos; }, 15s)) << t.dump();
    EXPECT_EQ(screenText(t).find(bannerRows()[0]), std::string::npos) << "the quiz ran on\n" << t.dump();
    auto exit = pressKeysUntilExit(t);
    ASSERT_TRUE(exit.has_value()) << t.dump();
    EXPECT_TRUE(exit->exited) << "signal " << exit->signal;
    EXPECT_EQ(exit->status, 0);
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
    // The reason follows the hand-back on standard error.
    EXPECT_NE(screenText(t).find("vorna: no sound output (" + c.reason), std::string::npos) << t.dump();
    EXPECT_NE(screenText(t).find("it did not answer within 2 s"), std::string::npos) << t.dump();
    if (c.reason == throughPulse) {
      EXPECT_EQ(screenText(t).find("ALSA"), std::string::npos) << t.dump();
    }
  }
}

}  // namespace
}  // namespace vorna::test
