// The start of `vorna --train` over a history of a million training
// trials: the time from the fork to the first sample of the first note
// that is not silence, in the WAV the program writes as it plays, and the
// peak memory of the process (wait4). Beside it, as anchors in the same
// run: the same start without a history, and awk tallying the same file
// per note (a whole process, started and waited for). And the reading
// alone, in this process: the file's text, held in memory, fed to the
// history reader in 64 KiB pieces and each record to the carry-over.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "history/history_record.h"
#include "history/training_carry_over.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string tempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("vorna_training_start_bench_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// `trials` training records in sessions of 40, the notes in play growing
// from 2 to 12, one answer in eight wrong (one semitone up), in the
// columns the program writes.
struct TrainingHistory {
  std::string path = tempFile("history.tsv");
  explicit TrainingHistory(int trials) {
    static const char* const names[] = {"C", "A", "F", "B", "E", "G", "D", "F#", "C#", "G#", "A#", "D#"};
    static const int classes[] = {0, 9, 5, 11, 4, 7, 2, 6, 1, 8, 10, 3};
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    std::fputs(
        "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\tresponse_ms\treplays\tsemitones\n", f);
    unsigned seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < trials; ++i) {
      const int session = i / 40;
      const int notes = 2 + std::min(10, session / 500);
      const int place = static_cast<int>(next() % static_cast<unsigned>(notes));
      const bool right = next() % 8 != 0;
      const int typed = right ? place : [&] {
        for (int k = 0; k < 12; ++k)
          if (classes[k] == (classes[place] + 1) % 12) return k;
        return place;
      }();
      std::fprintf(f, "2019-%02d-%02d\t%02d:%02d:00\t\t%d\t%d\t%s\t%d\t%s\t%s\ttrain\t%u\t0\t%s\n",
                   1 + (session / 28) % 12, 1 + session % 28, session % 24, session % 60, notes, i % 40 + 1,
                   names[place], 1 + static_cast<int>(next() % 5), names[typed], right ? "right" : "wrong",
                   700 + next() % 2000, right ? "0" : "+1");
    }
    std::fclose(f);
  }
  ~TrainingHistory() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::string& millionTrials() {
  static const TrainingHistory history(1000000);
  return history.path;
}

// Whether the WAV holds a sample that is not silence (after its "data"
// chunk's header).
bool soundHasBegun(const std::string& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t data = bytes.find("data");
  if (data == std::string::npos) return false;
  for (std::size_t i = data + 8; i + 1 < bytes.size(); i += 2)
    if (bytes[i] != 0 || bytes[i + 1] != 0) return true;
  return false;
}

struct StartFigures {
  double firstNoteMs = -1.0;
  long peakKib = 0;
};

// Starts `vorna --train` (standard input a pipe kept open, so it waits at
// its prompt), waits for its first note in the WAV, then closes the pipe,
// which ends it, and takes its peak memory.
StartFigures startTraining(const std::string* history) {
  const std::string wav = tempFile("out.wav");
  int input[2];
  StartFigures figures;
  if (::pipe(input) != 0) return figures;
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::close(input[0]);
    ::close(input[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("VORNA_AUDIO", ("wav:" + wav).c_str(), 1);
    ::setenv("VORNA_UNIT_US", "0", 1);
    if (history != nullptr)
      ::setenv("VORNA_HISTORY", history->c_str(), 1);
    else
      ::unsetenv("VORNA_HISTORY");
    ::execl(VORNA_BINARY, VORNA_BINARY, "--train", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  if (pid < 0) {
    ::close(input[1]);
    return figures;
  }
  const Clock::time_point deadline = start + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (soundHasBegun(wav)) {
      figures.firstNoteMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(input[1]);
  int status = 0;
  struct rusage usage {};
  if (figures.firstNoteMs < 0) ::kill(pid, SIGKILL);
  if (::wait4(pid, &status, 0, &usage) == pid) figures.peakKib = usage.ru_maxrss;
  std::error_code ignored;
  std::filesystem::remove(wav, ignored);
  return figures;
}

void reportStart(benchmark::State& state, const std::string* history) {
  StartFigures figures;
  for (auto _ : state) {
    figures = startTraining(history);
    if (figures.firstNoteMs < 0) {
      state.SkipWithError("no note was heard within 20 s");
      break;
    }
    state.SetIterationTime(figures.firstNoteMs / 1000.0);
  }
  state.SetLabel("peak_kib=" + std::to_string(figures.peakKib));
}

void BM_TrainingFirstNote(benchmark::State& state) { reportStart(state, &millionTrials()); }
BENCHMARK(BM_TrainingFirstNote)
    ->Name("BM_TrainingFirstNote/1000000")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_TrainingFirstNoteWithoutHistory(benchmark::State& state) { reportStart(state, nullptr); }
BENCHMARK(BM_TrainingFirstNoteWithoutHistory)
    ->Name("BM_TrainingFirstNote/0")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// The reading that the start spends its time in, without the process:
// the million trials' text read in pieces into the carry-over.
void BM_TrainingCarryOverOfTrials(benchmark::State& state) {
  std::ifstream in(millionTrials(), std::ios::binary);
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  int trials = 0;
  for (auto _ : state) {
    vorna::TrainingCarryOver carry(vorna::MasteryBounds{});
    vorna::HistoryReader reader([&carry](const vorna::HistoryRecord& r) { carry.add(r); });
    for (std::size_t at = 0; at < text.size(); at += 1 << 16) reader.feed(std::string_view(text).substr(at, 1 << 16));
    reader.finish();
    trials = carry.start().trialsRead;
    benchmark::DoNotOptimize(trials);
  }
  if (trials != 1000000) state.SkipWithError("the carry-over did not read every trial");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TrainingCarryOverOfTrials)->Name("BM_TrainingCarryOverOfTrials/1000000")->Unit(benchmark::kMillisecond);

// awk over the same file: each note's trials and right answers.
void BM_AwkTallyOfTrials(benchmark::State& state) {
  const std::string& path = millionTrials();
  long peak = 0;
  for (auto _ : state) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execlp("awk", "awk", "-F\t",
               R"(NR > 1 { n[$6]++; if ($9 == "right") r[$6]++ } END { for (k in n) print k, n[k], r[k] })",
               path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) peak = usage.ru_maxrss;
  }
  state.SetLabel("peak_kib=" + std::to_string(peak));
}
BENCHMARK(BM_AwkTallyOfTrials)->Name("BM_AwkTallyOfTrials/1000000")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
