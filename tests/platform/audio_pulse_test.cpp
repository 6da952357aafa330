// The PulseAudio output against the suite's private server, heard through
// a recorder on the sink's monitor: a note from silence sounds whole and
// as soon after its write as the others however the stream went quiet,
// the writer runs ahead of what is heard by the buffer (not by the larger
// one the server sets up), the buffer rides over a stalled writer, and a
// server that stops answering costs at most the limit: the open fails
// saying so, a running output gives up and goes on pacing without sound.

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <glob.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_alsa.h"
#include "platform/audio/audio_pulse.h"
#include "platform/audio/audio_setting.h"
#include "platform/audio/audio_thread.h"
#include "support/audio_analysis.h"
#include "support/device_checks.h"
#include "support/pulse_server.h"
#include "support/sound_servers.h"
#include "support/tone_path.h"
#include "tone/square_synth.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Continues a stopped server whatever the test meets, so that it can be
// stopped at the end.
struct ContinueAtEnd {
  pid_t pid;
  ~ContinueAtEnd() { ::kill(pid, SIGCONT); }
};

class PulseOutput : public test::SoundServerTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!server_.start(why)) GTEST_SKIP() << server_.name() << " cannot start here: " << why;
  }
  test::PulseServer server_{GetParam()};
};
INSTANTIATE_TEST_SUITE_P(, PulseOutput, test::eachSoundServer(), test::soundServerTestName);

// Lone periods, each written after the stream has gone quiet in another
// way, and nothing after them for a while.
TEST_P(PulseOutput, ANoteFromSilenceSoundsWholeAndOnTime) {
  if (GetParam() == test::SoundServerKind::pipeWire) GTEST_SKIP() << test::pipeWireRanDryPeriod;
  const AudioFormat format;
  struct Case {
    const char* how;
    double hz;
    std::chrono::milliseconds quietBefore;  // since the last write
    bool paused;                            // the writer paused for that time, and said so
  };
  const Case cases[] = {
      {"just opened", 880.0, 0ms, false},
      {"ran dry", 262.0, 400ms, false},
      {"after a pause shorter than two buffers", 1760.0, 150ms, true},
      {"after a pause of 2 s", 523.0, 2000ms, true},
  };
  PulseAudioOutput output(server_.address());
  ASSERT_TRUE(server_.startRecordingAndWait());
  ASSERT_EQ(output.open(format), "");
  std::vector<test::LonePeriod> written;
  for (const Case& c : cases) {
    if (c.paused) output.pause();
    std::this_thread::sleep_for(c.quietBefore);
    if (c.paused) output.pausedFor(static_cast<std::uint64_t>(c.quietBefore.count()) * format.sampleRate / 1000);
    const auto period = test::onePeriodOf(c.hz, format.periodFrames);
    written.push_back({c.how, c.hz, Clock::now()});
    output.write(period.data(), period.size());
  }
  std::this_thread::sleep_for(400ms);
  const auto recorded = server_.stopRecording();
  output.close();
  EXPECT_EQ(output.failure(), "");
  test::expectLonePeriodsHeard(recorded, written, format);
}

TEST_P(PulseOutput, TheBufferRidesOverAStalledWriter) {
  const AudioFormat format;
  // Half of what the buffer holds when the writer wakes (all but a
  // period).
  const auto stall =
      std::chrono::milliseconds((format.bufferFrames - format.periodFrames) * 1000 / format.sampleRate / 2);
  const auto sounds =
      test::noteWithStalls(server_, std::make_unique<PulseAudioOutput>(server_.address()), format, stall);
  EXPECT_EQ(sounds.size(), 1u) << "the note broke with writes stalled for " << stall.count() << " ms";
}

// The server makes the stream's buffer larger than asked for (with early
// requests, its device's latency and two requests more); the writer holds
// no more than the buffer all the same.
TEST_P(PulseOutput, TheWriterRunsAheadOfWhatIsHeardByTheBufferAndNoMore) {
  PulseAudioOutput output(server_.address());
  test::expectTheWriterRunsAheadByTheBuffer(server_, output, AudioFormat{});
}

TEST_P(PulseOutput, AStoppedServerFailsTheOpenWithinTheLimit) {
  ASSERT_EQ(::kill(server_.pid(), SIGSTOP), 0);
  ContinueAtEnd continueServer{server_.pid()};
  PulseAudioOutput output(server_.address());
  const Clock::time_point began = Clock::now();
  const std::string error = output.open(AudioFormat{});
  const auto took = Clock::now() - began;
  EXPECT_NE(error.find("cannot connect to PulseAudio server \"" + server_.address() + "\""), std::string::npos)
      << error;
  EXPECT_NE(error.find("it did not answer within 2 s"), std::string::npos) << error;
  EXPECT_EQ(output.openFailure(), PulseAudioOutput::OpenFailure::noAnswer);
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 10s) << "a hang guard";
}

TEST_P(PulseOutput, AServerStoppedWhilePlayingIsGivenUpAndPacingGoesOn) {
  const AudioFormat format;
  PulseAudioOutput output(server_.address());
  ASSERT_EQ(output.open(format), "");
  const auto period = test::onePeriodOf(440.0, format.periodFrames);
  for (int i = 0; i < 8; ++i) output.write(period.data(), period.size());
  ASSERT_EQ(output.failure(), "");
  ASSERT_EQ(::kill(server_.pid(), SIGSTOP), 0);
  ContinueAtEnd continueServer{server_.pid()};
  // The buffer fills, then a write waits for the limit and gives up.
  const Clock::time_point stopped = Clock::now();
  int writes = 0;
  while (output.failure().empty() && Clock::now() - stopped < 10s) {
    output.write(period.data(), period.size());
    ++writes;
  }
  EXPECT_EQ(output.failure(),
            "PulseAudio server \"" + server_.address() + "\" failed while playing: it took no sound for 2 s");
  EXPECT_LE(writes, 8) << "more than a buffer went to a stopped server";
  // Pacing without sound: a second of periods takes about a second.
  const Clock::time_point pacing = Clock::now();
  for (int i = 0; i < 40; ++i) output.write(period.data(), period.size());
  const auto took = Clock::now() - pacing;
  EXPECT_GT(took, 800ms);
  EXPECT_GT(output.framesAhead(), 0u);
  // The close does not wait for the stopped server.
  const Clock::time_point closing = Clock::now();
  output.close();
  EXPECT_LT(Clock::now() - closing, 1s);
}

// With VORNA_AUDIO unset: PulseAudio's default server (here the private
// one, named by PULSE_SERVER) when it takes the connection, ALSA's default
// device when nothing listens there, and no second wait through ALSA for
// a server that takes the connection and does not answer.
TEST_P(PulseOutput, UnsetTheOutputIsPulseAudioWhereAServerTakesTheConnectionElseAlsa) {
  struct Case {
    const char* name;
    bool serverHere;  // PULSE_SERVER names the private server, else an address where nothing listens
    bool stopped;     // the server is stopped
  };
  const Case cases[] = {
      {"a server answers", true, false},
      {"no server listens", false, false},
      {"the server does not answer", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::setenv("PULSE_SERVER", c.serverHere ? server_.address().c_str() : "unix:/nonexistent/vorna-no-server", 1);
    snd_config_update_free_global();
    if (c.stopped) {
      ASSERT_EQ(::kill(server_.pid(), SIGSTOP), 0);
    }
    AutomaticAudioOutput output;
    const std::string error = output.open(AudioFormat{});
    if (c.stopped) ::kill(server_.pid(), SIGCONT);
    if (c.serverHere && !c.stopped) {
      EXPECT_EQ(error, "");
      EXPECT_NE(dynamic_cast<PulseAudioOutput*>(output.chosen()), nullptr);
    } else if (!c.serverHere) {
      // ALSA's default device, whatever it reaches on this machine; its own
      // error when it cannot be opened.
      if (error.empty()) {
        EXPECT_NE(dynamic_cast<AlsaAudioOutput*>(output.chosen()), nullptr);
      } else {
        EXPECT_NE(error.find("ALSA device \"default\""), std::string::npos) << error;
        EXPECT_EQ(output.chosen(), nullptr);
      }
    } else {
      EXPECT_NE(error.find("cannot connect to PulseAudio server"), std::string::npos) << error;
      EXPECT_NE(error.find("it did not answer within 2 s"), std::string::npos) << error;
      EXPECT_EQ(output.chosen(), nullptr);
    }
    output.close();
  }
  ::unsetenv("PULSE_SERVER");
}

TEST(PulseOutputWithoutServer, AnAddressWhereNoServerListensIsAnOpenError) {
  PulseAudioOutput output("unix:/nonexistent/vorna-no-server");
  const std::string error = output.open(AudioFormat{});
  EXPECT_NE(error.find("cannot connect to PulseAudio server \"unix:/nonexistent/vorna-no-server\""), std::string::npos)
      << error;
  EXPECT_EQ(output.openFailure(), PulseAudioOutput::OpenFailure::notThere);
}

// Exit codes of the child below.
enum WithoutLibrary : int {
  hidden = 0,
  alreadyLoaded = 3,
  noNamespace = 4,
  notFound = 5,
  pulseWrong = 6,
  autoWrong = 7
};

// Without libpulse (an empty file mounted over it, in a mount namespace of
// a child's own) the PulseAudio output says so in its open error, and the
// automatic choice goes on to ALSA's default device.
TEST(PulseOutputWithoutLibrary, SaysSoAndTheAutomaticChoiceTakesAlsa) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Loaded already (by a test before this one in the same process): it
    // cannot be hidden any more.
    if (::dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr) ::_exit(alreadyLoaded);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ::_exit(noNamespace);
    }
    glob_t found{};
    int mounted = 0;
    for (const char* pattern :
         {"/usr/lib/libpulse.so.0", "/usr/lib/*/libpulse.so.0", "/lib/*/libpulse.so.0", "/usr/lib64/libpulse.so.0"}) {
      if (::glob(pattern, 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
          if (::mount("/dev/null", found.gl_pathv[i], nullptr, MS_BIND, nullptr) == 0) ++mounted;
        }
      }
      ::globfree(&found);
    }
    if (mounted == 0) ::_exit(notFound);
    ::unsetenv("PULSE_SERVER");
    PulseAudioOutput pulse;
    const std::string error = pulse.open(AudioFormat{});
    if (error.find("PulseAudio's client library cannot be loaded") == std::string::npos ||
        pulse.openFailure() != PulseAudioOutput::OpenFailure::notThere) {
      ::_exit(pulseWrong);
    }
    AutomaticAudioOutput automatic;
    const std::string chosen = automatic.open(AudioFormat{});
    const bool alsa = chosen.empty() ? dynamic_cast<AlsaAudioOutput*>(automatic.chosen()) != nullptr
                                     : chosen.find("ALSA device \"default\"") != std::string::npos;
    automatic.close();
    ::_exit(alsa ? hidden : autoWrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died by signal " << WTERMSIG(status);
  const int outcome = WEXITSTATUS(status);
  if (outcome == alreadyLoaded) GTEST_SKIP() << "libpulse was loaded by an earlier test in this process";
  if (outcome == noNamespace) GTEST_SKIP() << "no mount namespace here (needs CAP_SYS_ADMIN)";
  if (outcome == notFound) GTEST_SKIP() << "libpulse.so.0 is not installed here";
  EXPECT_NE(outcome, pulseWrong) << "the PulseAudio output did not say that its library is missing";
  EXPECT_EQ(outcome, hidden) << "the automatic choice did not go on to ALSA";
}

}  // namespace
}  // namespace vorna
