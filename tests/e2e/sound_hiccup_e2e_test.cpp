// A whole quiz through the suite's private server with a hiccup of the
// server after the first answer: stopped for 5 s and continued, or killed
// and started again on the same socket. The quiz goes on, reaches its
// results, and ends without a word about its sound; natively and through
// ALSA's pulse plugin.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/pulse_server.h"
#include "support/quiz_texts.h"
#include "support/sound_servers.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

class SoundServerHiccup : public SoundServerTest {};
INSTANTIATE_TEST_SUITE_P(, SoundServerHiccup, eachSoundServer(), soundServerTestName);

TEST_P(SoundServerHiccup, AQuizRidesOverAStoppedOrRestartedServerToItsResults) {
  struct Case {
    const char* name;
    bool native;   // else through ALSA's pulse plugin
    bool restart;  // else stopped for 5 s
  };
  const Case cases[] = {
      {"native, stopped 5 s", true, false},
      {"native, restarted", true, true},
      {"ALSA, stopped 5 s", false, false},
      {"ALSA, restarted", false, true},
  };
  PulseServer server(GetParam());
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << server.name() << " cannot start here: " << why;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal::Options o;
    o.environment = {"VORNA_UNIT_US=0", "PULSE_SERVER=" + server.address(),
                     "VORNA_AUDIO=" + (c.native ? "pulse:" + server.address() : "alsa:" + PulseServer::alsaDevice())};
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt, 20s)) << t.dump();
    t.type("5\r");
    ASSERT_TRUE(t.waitForText(6, noteCountPrompt)) << t.dump();
    t.type("2\r");
    for (int q = 1; q <= 5; ++q) {
      ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; }, 20s)) << "question " << q << "\n"
                                                                                 << t.dump();
      t.type("C\r");
      ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) != answerPrompt; })) << "question " << q << "\n" << t.dump();
      if (q != 1) continue;
      if (c.restart) {
        ASSERT_TRUE(server.restart(1s, why)) << why;
      } else {
        ASSERT_EQ(::kill(server.pid(), SIGSTOP), 0);
        std::this_thread::sleep_for(5s);
        ::kill(server.pid(), SIGCONT);
      }
    }
    ASSERT_TRUE(t.waitFor([&] { return screenText(t).find(continuePrompt) != std::string::npos; }, 20s)) << t.dump();
    t.type("n");
    const auto exit = t.waitExit(30s);
    ASSERT_TRUE(exit.has_value()) << "the program hangs\n" << t.dump();
    EXPECT_TRUE(exit->exited && exit->status == 0) << t.dump();
    // Also where the line wraps onto the next row.
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += t.rowText(row);
    EXPECT_EQ(rows.find("no sound output"), std::string::npos) << t.dump();
  }
}

}  // namespace
}  // namespace vorna::test
