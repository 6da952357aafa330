// Costs of what runs at every program line and at every end: the line
// check with its table look-up, the failure look-up, the report text, and
// a wait of no duration.

#include <benchmark/benchmark.h>

#include "platform/system/sleep_wait_timer.h"
#include "quiz/program_lines.h"
#include "runtime/break_keys.h"
#include "runtime/error_report.h"
#include "runtime/line_numbers.h"
#include "runtime/program.h"

namespace vorna {
namespace {

// Program::line for the first and the last line of the table (the look-up
// scans the table in program order).
void BM_ProgramLine(benchmark::State& state) {
  BreakKeys keys;
  Program program(keys, quizProgramLines());
  const int line = static_cast<int>(state.range(0));
  for (auto _ : state) {
    program.line(line);
    benchmark::DoNotOptimize(program.failurePosition());
  }
}
BENCHMARK(BM_ProgramLine)->Arg(10)->Arg(750);

void BM_LineAt(benchmark::State& state) {
  const LineNumberTable& table = quizProgramLines();
  const std::uint16_t position = static_cast<std::uint16_t>(*table.positionOf(85) + 1);
  for (auto _ : state) benchmark::DoNotOptimize(table.lineAt(position));
}
BENCHMARK(BM_LineAt);

void BM_ErrorReport(benchmark::State& state) {
  const LineNumberTable& table = quizProgramLines();
  const std::uint16_t position = static_cast<std::uint16_t>(*table.positionOf(85) + 1);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string report = runtimeErrorReport(0x1006, position, table);
    bytes = report.size();
    benchmark::DoNotOptimize(report);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ErrorReport);

// With VORNA_UNIT_US=0 every counted wait must cost next to nothing.
void BM_WaitOfNoDuration(benchmark::State& state) {
  SleepWaitTimer timer(0);
  for (auto _ : state) timer.waitSteps(54000);
}
BENCHMARK(BM_WaitOfNoDuration);

}  // namespace
}  // namespace vorna
