// Time of the progress report over a long history: reading the TSV,
// building the figures and printing the text, in memory; and as whole
// processes over a file of a million questions, `vorna --progress` beside
// awk tallying the same file per note (each started and waited for, so
// start-up is in both times; the peak memory of each is its label).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "history/civil_date.h"
#include "history/history_record.h"
#include "history/progress_report.h"
#include "history/progress_text.h"

namespace {

using namespace vorna;

// The day after `d`.
CivilDate nextDay(CivilDate d) {
  if (parseIsoDate(isoDateText({d.year, d.month, d.day + 1}))) return {d.year, d.month, d.day + 1};
  return d.month == 12 ? CivilDate{d.year + 1, 1, 1} : CivilDate{d.year, d.month + 1, 1};
}

// Seven years of practice: quizzes of 20 questions, two a day, the notes in
// play growing from 2 to 12; about one answer in eight wrong.
std::string historyOf(int questions) {
  std::vector<HistoryRecord> records;
  records.reserve(static_cast<std::size_t>(questions));
  unsigned seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  CivilDate date{2019, 3, 1};
  for (int q = 0; records.size() < static_cast<std::size_t>(questions); ++q) {
    if (q > 0 && q % 2 == 0) date = nextDay(date);
    const int notes = 2 + std::min(10, q / 400);
    const std::string time = q % 2 == 0 ? "08:15:00" : "21:40:00";
    for (int i = 1; i <= 20 && records.size() < static_cast<std::size_t>(questions); ++i) {
      const int place = 1 + static_cast<int>(next() % static_cast<unsigned>(notes));
      const bool right = next() % 8 != 0;
      const std::string& note = noteAtTeachingPlace(place);
      const std::string typed = right ? note : noteAtTeachingPlace(1 + (place % notes));
      records.push_back({isoDateText(date), time, "5", std::to_string(notes), i, note, 1 + static_cast<int>(next() % 5),
                         typed, right});
    }
  }
  return historyHeaderLine() + historyLines(records);
}

const std::string& history100k() {
  static const std::string text = historyOf(100000);
  return text;
}

// A million questions written to a temporary file, removed at exit.
struct HistoryFileOnDisk {
  std::string path =
      (std::filesystem::temp_directory_path() / ("vorna_progress_bench_" + std::to_string(::getpid()) + ".tsv"))
          .string();
  HistoryFileOnDisk() { std::ofstream(path, std::ios::binary) << historyOf(1000000); }
  ~HistoryFileOnDisk() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::string& historyFile() {
  static const HistoryFileOnDisk file;
  return file.path;
}

int today() { return dayNumberOf({2026, 3, 1}); }

// The report from the text in memory, read and tallied as the program
// does with each chunk of the file.
ProgressReport reportOf(std::string_view text) {
  ProgressTally tally(today());
  HistoryReader reader([&tally](const HistoryRecord& r) { tally.add(r); });
  reader.feed(text);
  reader.finish();
  return tally.report();
}

void BM_ProgressReport(benchmark::State& state) {
  const std::string& text = history100k();
  for (auto _ : state) benchmark::DoNotOptimize(progressText(reportOf(text), TrendStyle::blocks, ReportPart::summary));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ProgressReport)->Name("BM_ProgressReport/100000")->Unit(benchmark::kMillisecond);

// Runs a shell command through the peak_memory helper (its standard
// output to /dev/null) and waits for it; its peak resident memory in KiB.
long runWhole(const std::string& command) {
  const std::string line = "'" VORNA_PEAK_MEMORY "' sh -c '" + command + "'";
  FILE* p = ::popen(line.c_str(), "r");
  long peak = 0;
  if (p == nullptr) return peak;
  if (std::fscanf(p, "%ld", &peak) != 1) peak = 0;
  ::pclose(p);
  return peak;
}

void BM_ProgressProcess(benchmark::State& state) {
  const std::string& path = historyFile();
  long peak = 0;
  for (auto _ : state) peak = runWhole("VORNA_HISTORY=" + path + " LANG=C exec " VORNA_BINARY " --progress");
  state.SetLabel("peak_kib=" + std::to_string(peak));
}
BENCHMARK(BM_ProgressProcess)->Name("BM_ProgressProcess/1000000")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AwkTallyPerNote(benchmark::State& state) {
  const std::string& path = historyFile();
  long peak = 0;
  for (auto _ : state) {
    peak = runWhole(R"(exec awk -F"\t" "NR > 1 { n[\$6]++; if (\$9 == \"right\") r[\$6]++ } )"
                    R"(END { for (k in n) print k, n[k], r[k] }" )" +
                    path);
  }
  state.SetLabel("peak_kib=" + std::to_string(peak));
}
BENCHMARK(BM_AwkTallyPerNote)->Name("BM_AwkTallyPerNote/1000000")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
