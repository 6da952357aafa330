// The quiz's tone strings played through the alsa output into a real
// sound server (PulseAudio, or PipeWire's pulse server, reached through
// ALSA's pulse plugin), recorded from the sink's monitor, and measured:
// pitch and durations must come back as they were rendered.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_alsa.h"
#include "platform/audio_thread.h"
#include "support/audio_analysis.h"
#include "support/eventually.h"
#include "support/pulse_server.h"
#include "support/sound_servers.h"
#include "support/tone_path.h"
#include "tone/sample_clock.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

struct Sounding {
  double onset;   // fractional sample of the start step's centre
  double offset;  // fractional sample of the stop step's centre
};

// The notes in a recording: each starts from silence with a step up to +L
// and ends with a step from +-L back to silence.
std::vector<Sounding> findNotes(const std::vector<std::int16_t>& s, double level) {
  std::vector<Sounding> notes;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(s[i]) < level / 2) ++i;
    if (i >= s.size()) break;
    Sounding note{};
    note.onset = test::firstCrossing(s.data(), i - 2, i + 1, level / 2);
    // The end: the last sample above half the level before 200 quiet ones.
    std::size_t last = i;
    std::size_t quiet = 0;
    for (; i < s.size() && quiet < 200; ++i) {
      if (std::abs(s[i]) >= level / 2) {
        last = i;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    note.offset = test::firstCrossing(s.data(), last, last + 3, s[last] > 0 ? level / 2 : -level / 2);
    notes.push_back(note);
  }
  return notes;
}

class PulseAudio : public test::SoundServerTest {};
INSTANTIATE_TEST_SUITE_P(, PulseAudio, test::eachSoundServer(), test::soundServerTestName);

// A test killed while its server runs (a timeout: no destructor runs)
// leaves no server (PipeWire's three processes), keep-alive stream,
// recorder or folder behind.
TEST_P(PulseAudio, TheServerAndItsStreamsDieWithAKilledTest) {
  struct Started {
    pid_t servers[3] = {-1, -1, -1};
    char folder[256] = {};
  };
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t test = ::fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    ::close(pipe[0]);
    test::PulseServer server(GetParam());
    std::string why;
    Started started;
    if (server.start(why) && server.startRecording()) {
      const std::vector<pid_t> pids = server.pids();
      std::copy(pids.begin(), pids.begin() + std::min<std::size_t>(pids.size(), 3), started.servers);
    }
    server.folder().string().copy(started.folder, sizeof started.folder - 1);
    (void)!::write(pipe[1], &started, sizeof started);
    ::pause();  // killed here
    ::_exit(0);
  }
  ::close(pipe[1]);
  Started started;
  const bool told = ::read(pipe[0], &started, sizeof started) == static_cast<ssize_t>(sizeof started);
  ::close(pipe[0]);
  ::kill(test, SIGKILL);
  ::waitpid(test, nullptr, 0);
  ASSERT_TRUE(told);
  // Removed however this test ends, should it stay.
  struct RemovedFolder {
    std::filesystem::path path;
    ~RemovedFolder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  } folder{started.folder};
  if (started.servers[0] < 0) GTEST_SKIP() << test::serverName(GetParam()) << " cannot start here";
  EXPECT_EQ(std::count(std::begin(started.servers), std::end(started.servers), -1),
            GetParam() == test::SoundServerKind::pipeWire ? 0 : 2);
  // Gone within a moment, signalled as the test died (its streams are
  // started the same way). A pid is not reused that fast.
  for (const pid_t server : started.servers) {
    if (server < 0) continue;
    const std::string proc = "/proc/" + std::to_string(server);
    EXPECT_TRUE(test::eventually([&] {
      std::ifstream stat(proc + "/stat");
      std::string pid, name, state;
      return !(stat >> pid >> name >> state) || state == "Z";
    })) << "a server process of a killed test still runs: "
        << server;
    if (std::filesystem::exists(proc)) ::kill(server, SIGKILL);
  }
  ASSERT_FALSE(folder.path.empty());
  EXPECT_TRUE(test::eventually([&] { return !std::filesystem::exists(folder.path); }))
      << "the folder of a killed test stays: " << folder.path;
}

TEST_P(PulseAudio, QuizStringsComeBackWithTheirPitchesAndDurations) {
  test::PulseServer server(GetParam());
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << server.name() << " cannot start here: " << why;
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  // ALSA reads its configuration once per process; read it again now that
  // the server runs.
  snd_config_update_free_global();

  AlsaAudioOutput output(test::PulseServer::alsaDevice());
  test::TonePath path(output);
  auto [driver, queue, player, thread] = path.parts();
  ASSERT_TRUE(server.startRecording());
  const AudioStatus status = thread.start();
  ASSERT_TRUE(status.available) << status.error;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  // Three questions' notes (A of octave 3 880 Hz, C of octave 5 2093 Hz, B
  // of octave 1 247 Hz), then a blip; each question note is 262 ticks
  // sounding and 37 ticks gap, the blip 15 ticks and 1. Handed over one
  // after another, the notes start 299 ticks apart.
  player.resetTonePlayer();
  for (const char* note : {"mfL4O 3A", "mfL4O 5C", "mfL4O 1B", "mfl64C"}) player.playTones(note);
  player.playTones("mf");  // waits for the last note
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  queue.stopTones();
  thread.stop();
  const auto recorded = server.stopRecording();
  ::unsetenv("PULSE_SERVER");

  const auto notes = findNotes(recorded, SquareSynth::defaultLevel);
  ASSERT_EQ(notes.size(), 4u) << "recorded " << recorded.size() << " samples";
  const double expectedHz[] = {880.0, 2093.0, 247.0};
  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(notes[n].offset - notes[n].onset, 262 * 80, 1.0);
    EXPECT_NEAR(notes[n + 1].onset - notes[n].onset, 299 * 80, 1.0);
    const auto from = static_cast<std::size_t>(notes[n].onset) + 100;
    const auto to = static_cast<std::size_t>(notes[n].offset) - 100;
    const double hz = test::fittedFrequency(recorded.data() + from, to - from, 48000.0);
    EXPECT_LT(std::abs(test::centsBetween(hz, expectedHz[n])), 0.01) << hz << " Hz";
  }
  EXPECT_NEAR(notes[3].offset - notes[3].onset, 15 * 80, 1.0);
}

// A sound server that is hung when the program starts (stopped, its socket
// still open) holds ALSA's open of the pulse device for good: the output
// gives up within its limit and says why, and the program then runs
// without sound (error 5 at the first tone).
TEST_P(PulseAudio, AHungServerIsRefusedAtOpenWithItsReason) {
  test::PulseServer server(GetParam());
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << server.name() << " cannot start here: " << why;
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  snd_config_update_free_global();
  ASSERT_EQ(::kill(server.pid(), SIGSTOP), 0);
  auto output = std::make_shared<AlsaAudioOutput>(test::PulseServer::alsaDevice());
  auto opening = std::async(std::launch::async, [output] { return output->open(AudioFormat{}); });
  const bool ended = opening.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  ::kill(server.pid(), SIGCONT);
  ::unsetenv("PULSE_SERVER");
  ASSERT_TRUE(ended) << "the open waits for the hung server";
  EXPECT_EQ(opening.get(),
            "cannot open ALSA device \"" + test::PulseServer::alsaDevice() + "\": it did not answer within 2 s");
}

}  // namespace
}  // namespace vorna
