// The sound figures scripts/bench.sh takes from the tone path as the quiz
// drives it (the tone player's foreground calls, the tone queue, the
// sample-clock driver, the audio thread and an output), as key=value lines:
//   sound_cpu_ms_per_s_{null,wav,alsa,pulse}   CPU time of the whole process
//       (all threads) per second of sound: eight interference-like notes
//       (262 ticks sounding, 37 gap) handed over one after another, then a
//       pause of 0.7 s with the audio thread asleep, twice; alsa goes to
//       the pulse plugin's device reaching a private PulseAudio server,
//       pulse to the same server through the PulseAudio output
//       (pulse_adjust: the same with PA_STREAM_ADJUST_LATENCY)
//   sound_wakeups_per_s_{null,wav,alsa,pulse}  voluntary context switches per second of sound
//   sound_threads_{alsa,pulse}  the same two figures per thread of the
//       run, with the involuntary switches (preempted): the program's main
//       thread, the pulse plugin's own thread (threaded-ml) and the rest
//       (the audio thread)
//   server_cpu_ms_per_s_{alsa,pulse}  the private server's CPU time (all its
//       threads, the keep-alive stream's share included) per second of sound
//       in those runs
//   aplay_cpu_ms_per_s, aplay_wakeups_per_s  aplay playing the same notes,
//       gaps and pauses from a WAV file through the same pulse plugin's
//       device at the same buffer and period (--buffer-time,
//       --period-time): CPU time of the whole process, start-up included,
//       and voluntary switches per second of sound (median of 3);
//       server_cpu_ms_per_s_aplay the server's CPU meanwhile;
//       aplay_start_cpu_ms its CPU time playing 50 ms of silence the same
//       way (its start-up and end, in ms)
//   sox_cpu_ms_per_s_notes  sox making the same sixteen notes with their
//       gaps into a WAV file: its CPU time per second of sound (median of 5)
//   dropouts_under_load  silences inside notes in the server's recording
//       while every core runs a busy loop: eighth notes after pauses
//       of 60 to 700 ms, alternating between two pitches, through ALSA's
//       pulse plugin; dropouts_under_load_pulse the same through the
//       PulseAudio output (and its dropout_*_pulse figures)
//   pacat_dropouts_under_load, pacat_dropout_longest_ms,
//       pacat_dropouts_per_1000  the same count for pacat playing such
//       notes from a file at the program's buffer (--latency-msec) under
//       the same load: the server's own (only when named)
//   dropout_longest_ms, dropout_total_ms  the longest of those silences
//       and all of them together
//   dropout_notes        the notes played for that count (--dropout-notes,
//       25 by default; --dropout-path: one path only); dropouts_per_1000[_pulse]
//       the count per 1,000 notes
//   server               the private server of the run: PulseAudio, or
//       PipeWire (its pulse server) with --server=pipewire
//   wakeup_cpu_us        the CPU time one wake-up costs on this machine: a
//       thread that only sleeps 40 times for a period, per sleep
//   buffer_ms, period_ms the audio format every output was opened with
//   alsa_buffer_ms, alsa_period_ms  what the pulse plugin's device made of it
// Usage: sound_figures [--buffer-ms=N] [--server=pulseaudio|pipewire]
//                      [--dropout-notes=N] [--dropout-path=alsa|pulse] [PART...]
//   PART: null, wav, alsa, pulse, pulse_adjust, sox, aplay, wakeup, dropouts,
//       pacat_dropouts (all but pacat_dropouts when none is named)
//   --buffer-ms: another buffer than the program's, in four periods (the
//       period rounded to whole ticks), to compare buffers

#include <alsa/asoundlib.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_alsa.h"
#include "platform/audio/audio_null.h"
#include "platform/audio/audio_pulse.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/audio_wav.h"
#include "support/audio_analysis.h"
#include "support/busy_loops.h"
#include "support/pulse_server.h"
#include "support/tone_path.h"
#include "tone/pitch_table.h"
#include "tone/sample_clock.h"
#include "tone/square_synth.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using namespace vorna;

double cpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One thread's run time (nanoseconds on the CPU) and voluntary switches.
struct ThreadUse {
  std::string name;
  double cpuMs = 0;
  double wakeups = 0;
  double preempted = 0;  // involuntary switches
};

// The threads of a process (this one by default).
std::map<long, ThreadUse> threadUse(const std::string& process = "self") {
  std::map<long, ThreadUse> out;
  const std::string tasks = "/proc/" + process + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return out;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    ThreadUse use;
    std::ifstream(task + "/comm") >> use.name;
    double ns = 0;
    std::ifstream(task + "/schedstat") >> ns;
    use.cpuMs = ns / 1e6;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) use.wakeups = std::stod(line.substr(24));
      if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) use.preempted = std::stod(line.substr(27));
    }
    out[std::strtol(entry->d_name, nullptr, 10)] = use;
  }
  ::closedir(dir);
  return out;
}

struct Cost {
  double cpuMsPerSecond = -1;
  double wakeupsPerSecond = -1;
  std::string threads;               // per thread, as text
  double serverCpuMsPerSecond = -1;  // the sound server's, when its process was given
};

// All threads' CPU time of a process, in milliseconds.
double processCpuMs(pid_t pid) {
  double ms = 0;
  for (const auto& [tid, use] : threadUse(std::to_string(pid))) ms += use.cpuMs;
  return ms;
}

constexpr int rounds = 2;
constexpr int notesPerRound = 8;
const char* const quizNotes[] = {"mfL4O3A", "mfL4O5C", "mfL4O1B", "mfL4O4F#"};
// The same notes' pitches and parts, for sox.
const PitchSetting quizHertz[] = {noteHertz(9, 3), noteHertz(0, 5), noteHertz(11, 1), noteHertz(6, 4)};
constexpr int soundingTicks = 262;
constexpr int gapTicks = 37;
constexpr double soundSeconds = rounds * notesPerRound * (soundingTicks + gapTicks) / 600.0;

// Plays the pattern through the output; the cost per second of sound.
Cost measure(AudioOutput& output, const AudioFormat& format, pid_t server = -1) {
  test::TonePath path(output, format);
  auto [driver, queue, player, thread] = path.parts();
  if (!thread.start().available) return {};
  std::this_thread::sleep_for(300ms);  // opened and asleep
  const auto threadsBefore = threadUse();
  const double serverBefore = server > 0 ? processCpuMs(server) : 0;
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  for (int r = 0; r < rounds; ++r) {
    for (int n = 0; n < notesPerRound; ++n) player.playTones(quizNotes[n % 4]);
    player.playTones("mf");
    std::this_thread::sleep_for(700ms);
  }
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  const auto threadsAfter = threadUse();
  const double serverMs = server > 0 ? processCpuMs(server) - serverBefore : -soundSeconds;
  queue.silence();
  thread.stop();

  // Per thread: the main thread, the pulse plugin's, the rest together.
  std::map<std::string, ThreadUse> groups;
  for (const auto& [tid, use] : threadsAfter) {
    const auto was = threadsBefore.find(tid);
    const ThreadUse start = was == threadsBefore.end() ? ThreadUse{} : was->second;
    const std::string group = tid == ::getpid() ? "main" : use.name == "threaded-ml" ? "threaded-ml" : "other";
    groups[group].cpuMs += use.cpuMs - start.cpuMs;
    groups[group].wakeups += use.wakeups - start.wakeups;
    groups[group].preempted += use.preempted - start.preempted;
  }
  std::string threads;
  for (const auto& [group, use] : groups) {
    char text[128];
    std::snprintf(text, sizeof text, "%s%s %.2f ms %.0f/s (preempted %.0f/s)", threads.empty() ? "" : "; ",
                  group.c_str(), use.cpuMs / soundSeconds, use.wakeups / soundSeconds, use.preempted / soundSeconds);
    threads += text;
  }
  return {1000.0 * (cpuSeconds(after) - cpuSeconds(before)) / soundSeconds,
          static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / soundSeconds, threads, serverMs / soundSeconds};
}

void print(const char* name, const Cost& cost) {
  std::printf("sound_cpu_ms_per_s_%s=%.3f\n", name, cost.cpuMsPerSecond);
  std::printf("sound_wakeups_per_s_%s=%.1f\n", name, cost.wakeupsPerSecond);
}

// sox making the pattern's notes, each a square for its sounding part and
// silence for its gap, at the level the program plays; its CPU time per
// second of sound, the median of five runs; -1 when sox cannot run.
double soxCost() {
  char pattern[] = "/tmp/vorna-sound-figures-XXXXXX";
  if (!::mkdtemp(pattern)) return -1;
  const std::string out = std::string(pattern) + "/notes.wav";
  std::vector<std::string> argv = {"sox", "-V1", "-n", "-r", "48000", "-b", "16", "-c", "1", out};
  const double level = SquareSynth::defaultLevel / 32768.0;
  for (int n = 0; n < rounds * notesPerRound; ++n) {
    if (n > 0) argv.emplace_back(":");
    argv.insert(argv.end(), {"synth", std::to_string(soundingTicks / 600.0), "square", std::to_string(quizHertz[n % 4]),
                             "vol", std::to_string(level), "pad", "0", std::to_string(gapTicks / 600.0)});
  }
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<double> costs;
  for (int run = 0; run < 5; ++run) {
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, args.data(), environ) != 0) break;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
    costs.push_back(1000.0 * cpuSeconds(usage) / soundSeconds);
  }
  std::filesystem::remove_all(pattern);
  if (costs.size() < 5) return -1;
  std::sort(costs.begin(), costs.end());
  return costs[2];
}

// aplay playing the same notes, gaps and pauses (made by sox into a WAV
// file) through ALSA's pulse plugin at the program's buffer and period:
// its CPU time (all threads, its start-up included) and voluntary switches
// per second of sound, the median of three runs by CPU time; -1 when
// either program cannot run. startMs: the CPU time of aplay playing 50 ms
// of silence the same way, its start-up and end (median of 3).
Cost aplayCost(const AudioFormat& format, pid_t server, double& startMs) {
  char pattern[] = "/tmp/vorna-sound-figures-XXXXXX";
  if (!::mkdtemp(pattern)) return {};
  const std::string wav = std::string(pattern) + "/notes.wav";
  std::vector<std::string> make = {"sox", "-V1", "-n", "-r", "48000", "-b", "16", "-c", "1", wav};
  const double level = SquareSynth::defaultLevel / 32768.0;
  for (int n = 0; n < rounds * notesPerRound; ++n) {
    if (n > 0) make.emplace_back(":");
    const double pause = n % notesPerRound == notesPerRound - 1 ? 0.7 : 0.0;
    make.insert(make.end(), {"synth", std::to_string(soundingTicks / 600.0), "square", std::to_string(quizHertz[n % 4]),
                             "vol", std::to_string(level), "pad", "0", std::to_string(gapTicks / 600.0 + pause)});
  }
  const std::string bufferUs = std::to_string(format.bufferFrames * 1000000 / format.sampleRate);
  const std::string periodUs = std::to_string(format.periodFrames * 1000000 / format.sampleRate);
  const std::vector<std::string> play = {
      "aplay", "-q", "-D", test::PulseServer::alsaDevice(), "--buffer-time=" + bufferUs, "--period-time=" + periodUs,
      wav};
  auto run = [](std::vector<std::string> argv, rusage& usage) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  // Its start-up and end alone: 50 ms of silence played the same way.
  const std::string shortWav = std::string(pattern) + "/short.wav";
  const std::vector<std::string> makeShort = {"sox", "-V1", "-n",     "-r",   "48000", "-b",  "16",
                                              "-c",  "1",   shortWav, "trim", "0",     "0.05"};
  std::vector<std::string> playShort = play;
  playShort.back() = shortWav;
  std::vector<Cost> costs;
  std::vector<double> starts;
  rusage made{};
  if (run(make, made) && run(makeShort, made)) {
    for (int i = 0; i < 3; ++i) {
      rusage usage{};
      const double serverBefore = processCpuMs(server);
      if (!run(play, usage)) break;
      Cost cost;
      cost.cpuMsPerSecond = 1000.0 * cpuSeconds(usage) / soundSeconds;
      cost.wakeupsPerSecond = static_cast<double>(usage.ru_nvcsw) / soundSeconds;
      cost.serverCpuMsPerSecond = (processCpuMs(server) - serverBefore) / soundSeconds;
      costs.push_back(cost);
      if (!run(playShort, usage)) break;
      starts.push_back(1000.0 * cpuSeconds(usage));
    }
  }
  std::filesystem::remove_all(pattern);
  if (costs.size() < 3 || starts.size() < 3) return {};
  std::sort(costs.begin(), costs.end(),
            [](const Cost& a, const Cost& b) { return a.cpuMsPerSecond < b.cpuMsPerSecond; });
  std::sort(starts.begin(), starts.end());
  startMs = starts[1];
  return costs[1];
}

// CPU time per wake-up of a thread that does nothing but sleep for a
// period, in microseconds.
double wakeupCost(const AudioFormat& format) {
  double us = -1;
  std::thread([&] {
    auto cpu = [] {
      timespec t{};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    };
    const auto period = std::chrono::microseconds(format.periodFrames * 1000000 / format.sampleRate);
    constexpr int sleeps = 40;
    const double before = cpu();
    for (int i = 0; i < sleeps; ++i) std::this_thread::sleep_for(period);
    us = (cpu() - before) / sleeps;
  }).join();
  return us;
}

struct DropOuts {
  long count = -1;       // silences inside notes
  double longestMs = 0;  // the longest of them
  double totalMs = 0;
};

// The silences inside notes in a recording of notes that many notes.
DropOuts countDropOuts(const std::vector<std::int16_t>& recording, int notes, const AudioFormat& format);
// The pauses between the drop-out runs' notes, in turn.
constexpr int dropOutPauseMs[] = {60, 700, 120, 400, 250};

// Silences inside notes while every core is busy; a count of -1 when it
// could not run.
DropOuts dropOutsUnderLoad(test::PulseServer& server, AudioOutput& output, const AudioFormat& format, int notes) {
  if (!server.startRecording()) return {};
  {
    test::BusyLoops busy(test::BusyLoops::everyCore());
    test::TonePath path(output, format);
    auto [driver, queue, player, thread] = path.parts();
    if (thread.start().available) {
      std::this_thread::sleep_for(500ms);
      for (int r = 0; r < notes; ++r) {
        player.playTones(r % 2 ? "mfl8O2C" : "mfl8O3A");
        player.playTones("mf");
        std::this_thread::sleep_for(std::chrono::milliseconds(dropOutPauseMs[r % 5]));
      }
      queue.silence();
      thread.stop();
    }
  }
  return countDropOuts(server.stopRecording(), notes, format);
}

// pacat playing the same kind of notes (the two pitches, an eighth's
// sound and gap at tempo 120, the same pauses as silence in one stream)
// from a file through the server at the program's buffer
// (--latency-msec) while every core is busy: the server's own drop-outs
// at that latency, the anchor of the native output's.
DropOuts pacatDropOutsUnderLoad(test::PulseServer& server, const AudioFormat& format, int notes) {
  char pattern[] = "/tmp/vorna-sound-figures-XXXXXX";
  if (!::mkdtemp(pattern)) return {};
  const std::string raw = std::string(pattern) + "/notes.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    SquareSynth synth(static_cast<double>(format.sampleRate));
    const std::size_t eighth = format.sampleRate / 4;
    const std::size_t sounding = eighth * 7 / 8;
    for (int r = 0; r < notes; ++r) {
      synth.setFrequency(r % 2 ? noteHertz(0, 2) : noteHertz(9, 3));
      std::vector<std::int16_t> samples(eighth + format.sampleRate * dropOutPauseMs[r % 5] / 1000, 0);
      synth.render(samples.data(), sounding);
      out.write(reinterpret_cast<const char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
    }
  }
  DropOuts found;
  if (server.startRecording()) {
    bool played = false;
    {
      test::BusyLoops busy(test::BusyLoops::everyCore());
      const std::string latency = "--latency-msec=" + std::to_string(format.bufferFrames * 1000 / format.sampleRate);
      std::vector<std::string> argv = {"pacat",          "--playback",   "--raw",
                                       "--device=vorna", "--rate=48000", "--channels=1",
                                       "--format=s16le", latency,        raw};
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      pid_t pid = -1;
      if (posix_spawnp(&pid, "pacat", nullptr, nullptr, args.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        played = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
    }
    std::this_thread::sleep_for(300ms);  // the last note recorded
    const auto recording = server.stopRecording();
    if (played) found = countDropOuts(recording, notes, format);
  }
  std::filesystem::remove_all(pattern);
  return found;
}

DropOuts countDropOuts(const std::vector<std::int16_t>& recording, int notes, const AudioFormat& format) {
  const auto stretches = test::soundStretches(recording);
  // Every sound beyond one per note is a piece after a silence inside a
  // note; those silences are the shortest between sounds (the pauses
  // between notes are longer than any seen inside one).
  DropOuts found;
  found.count = static_cast<long>(stretches.size()) - notes;
  std::vector<double> silences;
  for (std::size_t i = 1; i < stretches.size(); ++i) {
    const std::size_t end = stretches[i - 1].start + stretches[i - 1].length;
    silences.push_back(1000.0 * static_cast<double>(stretches[i].start - end) / format.sampleRate);
  }
  std::sort(silences.begin(), silences.end());
  for (long i = 0; i < found.count && i < static_cast<long>(silences.size()); ++i) {
    found.longestMs = silences[static_cast<std::size_t>(i)];
    found.totalMs += silences[static_cast<std::size_t>(i)];
  }
  return found;
}

// What the pulse plugin's device makes of the format: its buffer and
// period in milliseconds, or -1.
std::pair<double, double> deviceSizes(const AudioFormat& format) {
  snd_pcm_t* pcm = nullptr;
  std::pair<double, double> ms{-1, -1};
  if (snd_pcm_open(&pcm, test::PulseServer::alsaDevice().c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return ms;
  }
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_uframes_t period = 0;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, format.sampleRate, 1,
                         static_cast<unsigned>(format.bufferFrames * 1000000u / format.sampleRate)) >= 0 &&
      snd_pcm_get_params(pcm, &buffer, &period) >= 0) {
    ms = {1000.0 * static_cast<double>(buffer) / format.sampleRate,
          1000.0 * static_cast<double>(period) / format.sampleRate};
  }
  snd_pcm_close(pcm);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  AudioFormat format;
  std::set<std::string> parts;
  test::SoundServerKind serverKind = test::SoundServerKind::pulseAudio;
  int dropoutNotes = 25;
  std::string dropoutPath;  // both when empty
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--server=pipewire") {
      serverKind = test::SoundServerKind::pipeWire;
    } else if (arg == "--server=pulseaudio") {
      serverKind = test::SoundServerKind::pulseAudio;
    } else if (arg == "--dropout-path=alsa" || arg == "--dropout-path=pulse") {
      dropoutPath = arg.substr(15);
    } else if (arg.rfind("--dropout-notes=", 0) == 0) {
      dropoutNotes = std::max(1, std::atoi(arg.c_str() + 16));
    } else if (arg.rfind("--buffer-ms=", 0) == 0) {
      const unsigned ticks = std::max(1u, static_cast<unsigned>(std::stoul(arg.substr(12)) * 600 / 1000 / 4));
      format.periodFrames = ticks * format.sampleRate / SampleClockDriver::ticksPerSecond;
      format.bufferFrames = 4 * format.periodFrames;
    } else if (arg == "null" || arg == "wav" || arg == "alsa" || arg == "pulse" || arg == "pulse_adjust" ||
               arg == "sox" || arg == "aplay" || arg == "wakeup" || arg == "dropouts" || arg == "pacat_dropouts") {
      parts.insert(arg);
    } else {
      std::fprintf(
          stderr,
          "usage: sound_figures [--buffer-ms=N] [--server=pulseaudio|pipewire] [--dropout-notes=N]\n"
          "                     [--dropout-path=alsa|pulse]\n"
          "                     [null|wav|alsa|pulse|pulse_adjust|sox|aplay|wakeup|dropouts|pacat_dropouts]...\n");
      return 2;
    }
  }
  auto wanted = [&](const char* part) { return parts.empty() || parts.count(part) > 0; };
  std::printf("buffer_ms=%.1f\n", 1000.0 * static_cast<double>(format.bufferFrames) / format.sampleRate);
  std::printf("period_ms=%.1f\n", 1000.0 * static_cast<double>(format.periodFrames) / format.sampleRate);
  if (wanted("null")) {
    NullAudioOutput null;
    print("null", measure(null, format));
  }
  if (wanted("wav")) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorna_sound_figures_" + std::to_string(::getpid()) + ".wav"))
            .string();
    WavAudioOutput wav(path);
    if (std::string refused = wav.prepare(); refused.empty()) print("wav", measure(wav, format));
    std::filesystem::remove(path);
  }
  if (wanted("sox")) std::printf("sox_cpu_ms_per_s_notes=%.3f\n", soxCost());
  if (wanted("wakeup")) std::printf("wakeup_cpu_us=%.1f\n", wakeupCost(format));
  if (!wanted("alsa") && !wanted("aplay") && !wanted("pulse") && !wanted("pulse_adjust") && !wanted("dropouts") &&
      parts.count("pacat_dropouts") == 0) {
    return 0;
  }
  test::PulseServer server(serverKind);
  std::string why;
  if (!server.start(why)) {
    std::fprintf(stderr, "sound_figures: no %s: %s\n", server.name(), why.c_str());
    return 1;
  }
  std::printf("server=%s\n", server.name());
  ::setenv("PULSE_SERVER", server.address().c_str(), 1);
  for (const bool adjust : {false, true}) {
    const char* part = adjust ? "pulse_adjust" : "pulse";
    // Only when asked for by name: the program's own choice is measured.
    // Before anything of ALSA's pulse plugin, whose thread would be counted.
    if (adjust ? parts.count(part) == 0 : !wanted(part)) continue;
    PulseAudioOutput pulse(server.address(), adjust);
    const Cost cost = measure(pulse, format, server.pid());
    print(part, cost);
    std::printf("sound_threads_%s=%s\n", part, cost.threads.c_str());
    std::printf("server_cpu_ms_per_s_%s=%.3f\n", part, cost.serverCpuMsPerSecond);
  }
  const auto [bufferMs, periodMs] = deviceSizes(format);
  std::printf("alsa_buffer_ms=%.1f\n", bufferMs);
  std::printf("alsa_period_ms=%.1f\n", periodMs);
  if (wanted("alsa")) {
    AlsaAudioOutput alsa(test::PulseServer::alsaDevice());
    const Cost cost = measure(alsa, format, server.pid());
    print("alsa", cost);
    std::printf("sound_threads_alsa=%s\n", cost.threads.c_str());
    std::printf("server_cpu_ms_per_s_alsa=%.3f\n", cost.serverCpuMsPerSecond);
  }
  if (wanted("aplay")) {
    double startMs = -1;
    const Cost cost = aplayCost(format, server.pid(), startMs);
    std::printf("aplay_cpu_ms_per_s=%.3f\n", cost.cpuMsPerSecond);
    std::printf("aplay_start_cpu_ms=%.3f\n", startMs);
    std::printf("aplay_wakeups_per_s=%.1f\n", cost.wakeupsPerSecond);
    std::printf("server_cpu_ms_per_s_aplay=%.3f\n", cost.serverCpuMsPerSecond);
  }
  if (wanted("dropouts")) {
    const int notes = dropoutNotes;
    AlsaAudioOutput alsa(test::PulseServer::alsaDevice());
    PulseAudioOutput pulse(server.address());
    for (AudioOutput* output : {static_cast<AudioOutput*>(&alsa), static_cast<AudioOutput*>(&pulse)}) {
      const std::string suffix = output == &pulse ? "_pulse" : "";
      if (!dropoutPath.empty() && dropoutPath != (output == &pulse ? "pulse" : "alsa")) continue;
      const DropOuts found = dropOutsUnderLoad(server, *output, format, notes);
      std::printf("dropouts_under_load%s=%ld\n", suffix.c_str(), found.count);
      std::printf("dropout_longest_ms%s=%.1f\n", suffix.c_str(), found.longestMs);
      std::printf("dropout_total_ms%s=%.1f\n", suffix.c_str(), found.totalMs);
      std::printf("dropouts_per_1000%s=%.1f\n", suffix.c_str(),
                  found.count < 0 ? -1.0 : 1000.0 * static_cast<double>(found.count) / notes);
    }
    std::printf("dropout_notes=%d\n", notes);
  }
  if (parts.count("pacat_dropouts") > 0) {
    const DropOuts found = pacatDropOutsUnderLoad(server, format, dropoutNotes);
    std::printf("pacat_dropouts_under_load=%ld\n", found.count);
    std::printf("pacat_dropout_longest_ms=%.1f\n", found.longestMs);
    std::printf("pacat_dropouts_per_1000=%.1f\n",
                found.count < 0 ? -1.0 : 1000.0 * static_cast<double>(found.count) / dropoutNotes);
  }
  return 0;
}
