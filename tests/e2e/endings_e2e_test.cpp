// The ways the program can end that the other end-to-end tests leave out:
// the sound server going away during the quiz, standard input running out,
// the terminal closing under the program; and the terminal's mode put back
// after every one of them.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/pulse_server.h"
#include "support/quiz_texts.h"
#include "support/sound_servers.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

// Whether the text shows anywhere on the screen, also wrapped onto the next
// row.
bool screenShows(const PtyTerminal& t, const std::string& text) {
  std::string rows;
  for (int row = 1; row <= 25; ++row) rows += t.rowText(row);
  return rows.find(text) != std::string::npos;
}

// The same, with the blanks left out of both: a blank where the text wraps
// is trimmed from the end of its row.
bool screenShowsApartFromBlanks(const PtyTerminal& t, std::string text) {
  std::string rows;
  for (int row = 1; row <= 25; ++row) rows += t.rowText(row);
  std::erase(rows, ' ');
  std::erase(text, ' ');
  return rows.find(text) != std::string::npos;
}

std::string inputFile(const std::string& name, const std::string& bytes) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vorna_endings_" + std::to_string(::getpid()) + "_" + name)).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Five questions with two notes, each answered "C", up to the continue
// prompt.
void playFiveQuestions(PtyTerminal& t) {
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  t.type("5\r");
  ASSERT_TRUE(t.waitForText(6, noteCountPrompt)) << t.dump();
  t.type("2\r");
  for (int q = 1; q <= 5; ++q) {
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << "question " << q << "\n" << t.dump();
    t.type("C\r");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) != answerPrompt; })) << "question " << q << "\n" << t.dump();
  }
  ASSERT_TRUE(t.waitFor([&] { return screenShows(t, continuePrompt); })) << t.dump();
}

// The pseudo-terminal's master side, closed as a terminal window closes:
// the harness's descriptor is replaced by /dev/null, so the harness reads
// an end from then on and never closes a descriptor twice.
bool closeTerminal() {
  std::vector<int> masters;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == "/dev/ptmx") {
      masters.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  if (masters.size() != 1) return false;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return false;
  const bool replaced = ::dup3(null, masters[0], O_CLOEXEC) == masters[0];
  ::close(null);
  return replaced;
}

class SoundServer : public test::SoundServerTest {};
INSTANTIATE_TEST_SUITE_P(, SoundServer, test::eachSoundServer(), test::soundServerTestName);

TEST_P(SoundServer, LostDuringTheOpeningIsErrorFiveAtTheNextBlipThenTheReasonFollowsTheHandBack) {
  struct Case {
    const char* name;
    bool pulse;          // through PulseAudio itself, else through ALSA's pulse plugin
    bool hangs;          // the server stops answering, else it goes away
    std::string reason;  // what the line on standard error gives as the output's reason
  };
  const std::vector<Case> cases = {
      {"ALSA: the server goes away", false, false, ""},
      {"ALSA: the server hangs", false, true, "it took no sound for 2 s"},
      {"PulseAudio: the server goes away", true, false, ""},
      {"PulseAudio: the server hangs", true, true, "it took no sound for 2 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PulseServer server(GetParam());
    std::string why;
    if (!server.start(why)) GTEST_SKIP() << server.name() << " cannot start here: " << why;
    const pid_t pid = server.pid();
    ASSERT_GT(pid, 0);
    {
      // 1 ms a step: a pass of the opening takes 2.1 s and ends with a
      // blip (line 38), the opening's only tone operation.
      PtyTerminal::Options o;
      // Never tried again: the first failure is the end.
      o.environment = {"VORNA_UNIT_US=1000",
                       "VORNA_AUDIO=" + (c.pulse ? "pulse:" + server.address() : "alsa:" + PulseServer::alsaDevice()),
                       "PULSE_SERVER=" + server.address(), "VORNA_AUDIO_RECONNECT=0"};
      PtyTerminal t(o);
      ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn", 20s)) << t.dump();
      ASSERT_FALSE(t.waitExit(200ms).has_value()) << "the program plays through the server\n" << t.dump();
      if (c.hangs) {
        ::kill(pid, SIGSTOP);
      } else {
        server.stop();
      }

      // The banner leaves the cursor at the start of row 4; the report
      // begins with a line break.
      ASSERT_TRUE(t.waitForText(8, pressAnyKey, 20s)) << t.dump();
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
      // that names the output's reason and how to run without sound.
      const std::string output = c.pulse ? "PulseAudio server \"" + server.address() + "\""
                                         : "ALSA device \"" + PulseServer::alsaDevice() + "\"";
      const std::string line = "vorna: no sound output (" + output + " failed while playing: " + c.reason;
      EXPECT_TRUE(screenShowsApartFromBlanks(t, line)) << line << "\n" << t.dump();
      EXPECT_TRUE(screenShows(t, "run with VORNA_AUDIO=null")) << t.dump();
    }
    if (c.hangs) ::kill(pid, SIGCONT);  // so that it can be stopped
  }
}

// A whole quiz (five questions, two notes) played through the server's
// native protocol, with VORNA_AUDIO unset and the private server the
// default one: every note of it is heard whole in the sink's recording,
// and the program ends without a word about its sound.
TEST_P(SoundServer, AWholeQuizThroughPulseAudioIsHeardNoteByNote) {
  PulseServer server(GetParam());
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << server.name() << " cannot start here: " << why;
  ASSERT_TRUE(server.startRecordingAndWait());
  {
    PtyTerminal::Options o;
    o.environment = {"VORNA_UNIT_US=0", "PULSE_SERVER=" + server.address()};
    o.wrapper = {"env", "-u", "VORNA_AUDIO"};
    PtyTerminal t(o);
    playFiveQuestions(t);
    // The last question's note sounds while the results come up.
    t.waitFor([] { return false; }, 1s);
    t.type("n");
    const auto exit = t.waitExit(30s);
    ASSERT_TRUE(exit.has_value()) << "the program hangs\n" << t.dump();
    EXPECT_TRUE(exit->exited && exit->status == 0) << t.dump();
    EXPECT_FALSE(screenShows(t, "no sound output")) << t.dump();
  }
  const auto recorded = server.stopRecording();
  // The notes: each question's and four interference notes after each but
  // the last, 262 ticks of sound (80 samples a tick) and 37 of silence
  // each; the opening's blips are far shorter.
  constexpr std::size_t noteSamples = 262 * 80;
  std::vector<std::size_t> notes;
  for (const test::SoundStretch& s : test::soundStretches(recorded)) {
    if (s.length > noteSamples / 2) notes.push_back(s.length);
  }
  ASSERT_EQ(notes.size(), 5u + 4u * 4u) << "recorded " << recorded.size() << " samples";
  for (std::size_t k = 0; k < notes.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(notes[k]), static_cast<double>(noteSamples), 40.0) << "note " << k;
  }
}

struct Ending {
  const char* name;
  std::optional<std::string> input;         // standard input's bytes, else the terminal's keyboard
  std::function<void(PtyTerminal&)> drive;  // up to the end, checking the screen on the way
  // The wait unit: long enough, where the run is otherwise short, for the
  // test to see the program's own terminal mode before it ends.
  const char* unitMicroseconds = "0";
};

TEST(Endings, EachEndsWithStatusZeroAndPutsTheTerminalModeBack) {
  const std::vector<Ending> endings = {
      {"normal end: a key other than Y at the continue prompt", std::nullopt,
       [](PtyTerminal& t) {
         playFiveQuestions(t);
         t.type("n");
       }},
      // The opening's poll takes the "9"; the note count's line has no end.
      {"standard input ends in the middle of a line input", std::string("95\r3"),
       [](PtyTerminal& t) {
         ASSERT_TRUE(t.waitForText(7, endOfFile)) << t.dump();
         EXPECT_EQ(t.rowText(5), questionCountPrompt + " 5");
         EXPECT_EQ(t.rowText(6), noteCountPrompt + " 3");
         EXPECT_EQ(t.rowText(8).rfind("line=90  module=VORNA    at address ", 0), 0u) << t.rowText(8);
       },
       "200"},
      {"standard input ends at the continue prompt's poll", std::string("95\r2\rC\rC\rC\rC\rC\r"),
       [](PtyTerminal& t) { ASSERT_TRUE(t.waitFor([&] { return screenShows(t, continuePrompt); }, 60s)) << t.dump(); }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    PtyTerminal::Options o;
    std::string path;
    if (e.input) o.stdinFile = path = inputFile("stdin", *e.input);
    o.environment.push_back(std::string("VORNA_UNIT_US=") + e.unitMicroseconds);
    {
      PtyTerminal t(o);
      ASSERT_TRUE(t.waitFor([&] { return !sameMode(t.currentMode(), t.initialMode()); }, 20s))
          << "the program never set its own mode";
      e.drive(t);
      const auto exit = t.waitExit(30s);
      ASSERT_TRUE(exit.has_value()) << "the program hangs\n" << t.dump();
      EXPECT_TRUE(exit->exited) << "signal " << exit->signal;
      EXPECT_EQ(exit->status, 0);
      EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
      // None of these is followed by the closing prompt: the normal end
      // never is, and without a keyboard terminal no prompt shows.
      EXPECT_FALSE(screenShows(t, pressAnyKey)) << t.dump();
      EXPECT_TRUE(t.cursorVisible());
    }
    if (!path.empty()) std::filesystem::remove(path);
  }
}

// The terminal window closed under the program: the program is told by a
// hang-up and ends, from any wait. Its mode cannot be read back
// afterwards: a hung-up terminal answers nothing.
TEST(Endings, TheTerminalClosingEndsTheProgramFromAnyWait) {
  struct Case {
    const char* name;
    std::function<void(PtyTerminal&)> reach;
  };
  const std::vector<Case> cases = {
      {"waiting in a line input",
       [](PtyTerminal& t) { ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump(); }},
      // The tally is out and the waits take no time: the four
      // interference notes follow, the first three in the tone player's
      // foreground wait.
      {"waiting on a tone",
       [](PtyTerminal& t) {
         ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
         t.type("5\r");
         ASSERT_TRUE(t.waitForText(6, noteCountPrompt)) << t.dump();
         t.type("2\r");
         ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << t.dump();
         t.type("C\r");
         ASSERT_TRUE(t.waitFor([&] { return t.rowText(23).find("MISS:") != std::string::npos; })) << t.dump();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyTerminal t;
    c.reach(t);
    ASSERT_FALSE(t.waitExit(100ms).has_value()) << t.dump();
    ASSERT_TRUE(closeTerminal());
    const auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << "the program goes on without its terminal";
    // Ended by the hang-up, or (when the keyboard's end is seen first) by
    // the end of the input with status 0.
    const bool hungUp = !exit->exited && exit->signal == SIGHUP;
    const bool ended = exit->exited && exit->status == 0;
    EXPECT_TRUE(hungUp || ended) << (exit->exited ? "exited with " : "killed by signal ")
                                 << (exit->exited ? exit->status : exit->signal);
  }
}

}  // namespace
}  // namespace vorna::test
