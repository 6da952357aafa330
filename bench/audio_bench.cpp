// Audio figures: CPU time per second of synthesised sound (against sox
// making the same square in the same run), the alias level of the 16-bit
// output per note, and the latency from playTones to the first sounding
// sample handed to the output.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_pacer.h"
#include "platform/audio/audio_path.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/gm_instrument.h"
#include "tone/sample_clock.h"
#include "tone/square_synth.h"
#include "tone/timbre.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"
// The measurement code of the tests, compiled in here too.
#include "../tests/support/audio_analysis.cpp"

extern char** environ;

namespace {

using namespace vorna;

// One second of sound per iteration through the driver, as the audio
// thread renders it (in the program's periods, the tick running every 80
// samples), reported as seconds of sound per second of CPU.
void renderSeconds(benchmark::State& state, SampleClockDriver& driver, const std::string& label) {
  driver.startTicks();
  const AudioFormat format;
  std::vector<std::int16_t> period(format.periodFrames);
  for (auto _ : state) {
    for (std::size_t done = 0; done < format.sampleRate; done += period.size()) {
      driver.render(period.data(), period.size());
    }
    benchmark::DoNotOptimize(period.data());
  }
  state.SetLabel(label);
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderOneSecond(benchmark::State& state) {
  const auto hz = static_cast<PitchSetting>(state.range(0));
  SampleClockDriver driver;
  driver.connect([&driver, hz] { driver.setTone(hz); });
  renderSeconds(state, driver, hz == 0 ? "silence" : std::to_string(hz) + " Hz");
}
BENCHMARK(BM_RenderOneSecond)->Arg(0)->Arg(131)->Arg(740)->Arg(1976)->Arg(3951)->Unit(benchmark::kMillisecond);

// Quiz-like notes, one second per iteration: two notes of the quiz's 262
// ticks, 740 and 1319 Hz, each followed by 38 ticks of silence, so that
// note starts and releases are paid for too.
void renderQuizNotes(benchmark::State& state, SampleClockDriver& driver, const std::string& label) {
  std::uint64_t tick = 0;
  driver.connect([&driver, &tick] {
    const std::uint64_t t = tick++ % 600;
    if (t == 0) driver.setTone(740);
    if (t == 300) driver.setTone(1319);
    if (t == 262 || t == 562) driver.setTone(silentPitch);
  });
  renderSeconds(state, driver, label);
}

// The quiz-like notes in each timbre (the square first, so that every
// other is measured against it in the same run).
void BM_TimbreQuizNotesOneSecond(benchmark::State& state) {
  const Timbre timbre = soundingTimbres.at(static_cast<std::size_t>(state.range(0)));
  SampleClockDriver driver;
  driver.setTimbre(timbre);
  renderQuizNotes(state, driver, std::string(timbreName(timbre)));
}
BENCHMARK(BM_TimbreQuizNotesOneSecond)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The same notes in gm:N, General MIDI program N through FluidSynth with
// the first SoundFont found (skipped without the library or a SoundFont);
// the instrument's start-up (its measurement of every note) is not timed.
void BM_GmQuizNotesOneSecond(benchmark::State& state) {
  SampleClockDriver driver;
  const int program = static_cast<int>(state.range(0));
  GmInstrumentResult gm = openGmInstrument(program, std::nullopt, driver.sampleRate());
  if (!gm.instrument) {
    state.SkipWithError(gm.error.c_str());
    return;
  }
  driver.setTimbre(Timbre::gm);
  driver.setInstrument(gm.instrument.get());
  renderQuizNotes(state, driver, timbreName(Timbre::gm, program));
}
BENCHMARK(BM_GmQuizNotesOneSecond)->Arg(1)->Unit(benchmark::kMillisecond);

// sox making 10 s of a 740 Hz square into a file; the child's CPU time per
// second of sound is reported as the iteration time.
void BM_SoxSquareOneSecond(benchmark::State& state) {
  char pattern[] = "/tmp/vorna-bench-XXXXXX";
  if (!::mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string out = std::string(pattern) + "/out.wav";
  for (auto _ : state) {
    std::vector<std::string> argv = {"sox", "-n", "-r",    "48000", "-b",     "16", "-c",
                                     "1",   out,  "synth", "10",    "square", "740"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, args.data(), environ) != 0) {
      state.SkipWithError("sox cannot be started");
      break;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("sox failed");
      break;
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    state.SetIterationTime(cpu / 10.0);
  }
  std::remove(out.c_str());
  ::rmdir(pattern);
  state.SetLabel("740 Hz, child CPU time per second of sound");
}
BENCHMARK(BM_SoxSquareOneSecond)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The worst non-harmonic line below 20 kHz, in dB under the fundamental,
// on 2^18 samples of each note (Blackman-Harris window).
void BM_AliasLevel(benchmark::State& state) {
  const double hz = static_cast<double>(state.range(0));
  test::AliasReport report;
  for (auto _ : state) {
    SquareSynth synth(48000.0);
    synth.setFrequency(hz);
    std::vector<std::int16_t> note(200 + (1 << 18));
    synth.render(note.data(), note.size());
    report = test::measureAliases(note.data() + 200, 1 << 18, 48000.0, hz);
  }
  state.counters["worst_alias_dB"] = report.worstLineDb;
  state.counters["at_Hz"] = report.worstLineHz;
  state.counters["fundamental_dBFS"] = report.fundamentalDb;
}
BENCHMARK(BM_AliasLevel)
    ->Arg(131)
    ->Arg(740)
    ->Arg(1976)
    ->Arg(3520)
    ->Arg(3951)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Takes the samples like a device with the program's buffer and notes when the
// first sounding one arrives.
class TimingOutput : public AudioOutput {
 public:
  std::string open(const AudioFormat& format) override {
    pacer_.start(format.sampleRate, format.bufferFrames);
    return {};
  }
  void write(const std::int16_t* frames, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      if (frames[i] != 0) {
        if (!sounded.load(std::memory_order_relaxed)) {
          firstSound = std::chrono::steady_clock::now();
          sounded.store(true, std::memory_order_release);
        }
        break;
      }
    }
    pacer_.wrote(count);
  }
  void close() override {}
  std::atomic<bool> sounded{false};
  std::chrono::steady_clock::time_point firstSound;

 private:
  AudioPacer pacer_;
};

void BM_LatencyPlayTonesToFirstSample(benchmark::State& state) {
  TimingOutput output;
  AudioPath path(output);
  auto [driver, queue, player, thread] = path.parts();
  if (!thread.start().available) {
    state.SkipWithError("no output");
    return;
  }
  for (auto _ : state) {
    output.sounded = false;
    const auto start = std::chrono::steady_clock::now();
    player.playTones("mbL64O4A");
    while (!output.sounded.load(std::memory_order_acquire)) std::this_thread::yield();
    state.SetIterationTime(std::chrono::duration<double>(output.firstSound - start).count());
    // Let it end and fade before the next round.
    while (queue.playing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  thread.stop();
  state.SetLabel("to the output's write, before the device's own buffer");
}
BENCHMARK(BM_LatencyPlayTonesToFirstSample)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
