// The sound figures scripts/bench.sh takes from the tone path as the quiz
// drives it (the tone player's foreground calls, the tone queue, the
// sample-clock driver, the audio thread and an output), as key=value lines:
//   sound_cpu_ms_per_s_{null,wav,alsa}   CPU time of the whole process (all
//       threads) per second of sound: eight interference-like notes (262
//       ticks sounding, 37 gap) handed over one after another, then a
//       pause of 0.7 s with the audio thread asleep, twice; alsa goes to
//       ALSA's default device reaching a private PulseAudio server
//   sound_wakeups_per_s_{null,wav,alsa}  voluntary context switches per second of sound
//   dropouts_under_load  silences inside notes in that server's recording
//       while every core runs a busy loop: 25 eighth notes after pauses
//       of 60 to 700 ms, alternating between two pitches
//   dropout_notes        the notes played for that count
// Usage: sound_figures

#include <alsa/asoundlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_alsa.h"
#include "platform/audio_null.h"
#include "platform/audio_thread.h"
#include "platform/audio_wav.h"
#include "support/audio_analysis.h"
#include "support/pulse_server.h"
#include "tone/sample_clock.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace {

using namespace std::chrono_literals;
using namespace vorna;

double cpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Cost {
  double cpuMsPerSecond = -1;
  double wakeupsPerSecond = -1;
};

// Plays the pattern through the output; the cost per second of sound.
Cost measure(AudioOutput& output) {
  SampleClockDriver driver;
  ToneQueue queue(driver, driver);
  driver.connect(queue);
  TonePlayer player(queue, [] {});
  AudioThread thread(driver, output);
  if (!thread.start().available) return {};
  std::this_thread::sleep_for(300ms);  // opened and asleep
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const char* const notes[] = {"mfL4O3A", "mfL4O5C", "mfL4O1B", "mfL4O4F#"};
  constexpr int rounds = 2;
  for (int r = 0; r < rounds; ++r) {
    for (int n = 0; n < 8; ++n) player.playTones(notes[n % 4]);
    player.playTones("mf");
    std::this_thread::sleep_for(700ms);
  }
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  queue.silence();
  thread.stop();
  const double soundSeconds = rounds * 8 * 299 / 600.0;
  return {1000.0 * (cpuSeconds(after) - cpuSeconds(before)) / soundSeconds,
          static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / soundSeconds};
}

void print(const char* name, const Cost& cost) {
  std::printf("sound_cpu_ms_per_s_%s=%.3f\n", name, cost.cpuMsPerSecond);
  std::printf("sound_wakeups_per_s_%s=%.1f\n", name, cost.wakeupsPerSecond);
}

// Silences inside notes while every core is busy; -1 when it could not run.
long dropOutsUnderLoad(test::PulseServer& server, int notes) {
  if (!server.startRecording()) return -1;
  std::vector<pid_t> busy;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (;;) __asm__ volatile("");
    }
    if (pid > 0) busy.push_back(pid);
  }
  {
    SampleClockDriver driver;
    ToneQueue queue(driver, driver);
    driver.connect(queue);
    TonePlayer player(queue, [] {});
    AlsaAudioOutput output("default");
    AudioThread thread(driver, output);
    if (thread.start().available) {
      std::this_thread::sleep_for(500ms);
      static constexpr int pauseMs[] = {60, 700, 120, 400, 250};
      for (int r = 0; r < notes; ++r) {
        player.playTones(r % 2 ? "mfl8O2C" : "mfl8O3A");
        player.playTones("mf");
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs[r % 5]));
      }
      queue.silence();
      thread.stop();
    }
  }
  for (pid_t pid : busy) ::kill(pid, SIGKILL);
  for (pid_t pid : busy) ::waitpid(pid, nullptr, 0);
  const auto stretches = test::soundStretches(server.stopRecording());
  // Every sound beyond one per note is a piece after a silence inside a
  // note.
  return static_cast<long>(stretches.size()) - notes;
}

}  // namespace

int main() {
  {
    NullAudioOutput null;
    print("null", measure(null));
  }
  {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorna_sound_figures_" + std::to_string(::getpid()) + ".wav"))
            .string();
    WavAudioOutput wav(path);
    if (std::string refused = wav.prepare(); refused.empty()) print("wav", measure(wav));
    std::filesystem::remove(path);
  }
  test::PulseServer server;
  std::string why;
  if (!server.start(why)) {
    std::fprintf(stderr, "sound_figures: no PulseAudio: %s\n", why.c_str());
    return 1;
  }
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  {
    AlsaAudioOutput alsa("default");
    print("alsa", measure(alsa));
  }
  constexpr int notes = 25;
  std::printf("dropouts_under_load=%ld\n", dropOutsUnderLoad(server, notes));
  std::printf("dropout_notes=%d\n", notes);
  return 0;
}
