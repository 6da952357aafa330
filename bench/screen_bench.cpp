// What the screen costs: time per operation and bytes sent to the terminal
// for the quiz's opening sequence and for a window scroll.

#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>

#include "console/screen_renderer.h"
#include "console/text_screen.h"
#include "runtime/shift_jis.h"

namespace {

using namespace vorna;

struct CountingSink : TerminalSink {
  std::size_t bytes = 0;
  std::size_t writes = 0;
  void write(std::string_view b) override {
    bytes += b.size();
    ++writes;
    benchmark::DoNotOptimize(b.data());
  }
};

const std::array<std::string, 3>& bannerLines() {
  static const std::array<std::string, 3> lines = {
      sjis("      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊"),
      sjis("      ＊ 　       　絶 対 音 階 ト レ ー ニ ン グ     　  ＊"),
      sjis("      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊  VER 0.8 Zarn"),
  };
  return lines;
}

void printBanner(TextScreen& screen) {
  screen.positionCursor(1, 1);
  for (const std::string& line : bannerLines()) screen.printText(line, true);
}

// Clear, the blue fill, the banner in colours 1..7, then once in green:
// one pass of the opening as the quiz shows it, from a fresh terminal.
void openingSequence(TextScreen& screen) {
  screen.clearScreen();
  screen.selectScreenMode(88);
  screen.setGraphicsPoint(0, 0);
  screen.fillArea(1, std::nullopt);
  for (int colour = 1; colour <= 7; ++colour) {
    screen.setColour(colour);
    printBanner(screen);
  }
  screen.setColour(2);
  printBanner(screen);
}

void reportBytes(benchmark::State& state, const CountingSink& sink) {
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(sink.bytes), benchmark::Counter::kAvgIterations);
  state.counters["writes"] = benchmark::Counter(static_cast<double>(sink.writes), benchmark::Counter::kAvgIterations);
}

void BM_OpeningSequence(benchmark::State& state) {
  const auto mode = static_cast<ColourMode>(state.range(0));
  CountingSink sink;
  for (auto _ : state) {
    TextScreen screen;
    ScreenRenderer renderer(sink, mode);
    screen.setObserver(&renderer);
    openingSequence(screen);
  }
  reportBytes(state, sink);
}
BENCHMARK(BM_OpeningSequence)->Arg(static_cast<int>(ColourMode::ansi8))->Arg(static_cast<int>(ColourMode::trueColour));

// The same sequence on the model alone, to tell the model's share.
void BM_OpeningSequenceModelOnly(benchmark::State& state) {
  for (auto _ : state) {
    TextScreen screen;
    openingSequence(screen);
    // A copy: Benchmark 1.9 deprecates DoNotOptimize of a const reference.
    auto corner = screen.cell(1, 1);
    benchmark::DoNotOptimize(corner);
  }
}
BENCHMARK(BM_OpeningSequenceModelOnly);

// One new line on row 24 of a full quiz screen: the window scrolls.
void BM_WindowScroll(benchmark::State& state) {
  CountingSink sink;
  TextScreen screen;
  ScreenRenderer renderer(sink, ColourMode::trueColour);
  screen.setObserver(&renderer);
  openingSequence(screen);
  screen.setColour(7);
  for (int row = 4; row <= 24; ++row) {
    screen.positionCursor(row, 1);
    screen.printText("row " + std::to_string(row) + std::string(60, '-'), false);
  }
  screen.positionCursor(24, 1);
  sink = CountingSink{};
  int n = 0;
  for (auto _ : state) {
    screen.printText(std::string("line ") + static_cast<char>('a' + n++ % 26), true);
  }
  reportBytes(state, sink);
}
BENCHMARK(BM_WindowScroll);

// One character printed: the smallest update.
void BM_OneCharacter(benchmark::State& state) {
  CountingSink sink;
  TextScreen screen;
  ScreenRenderer renderer(sink, ColourMode::trueColour);
  screen.setObserver(&renderer);
  openingSequence(screen);
  sink = CountingSink{};
  int n = 0;
  for (auto _ : state) {
    screen.positionCursor(13, 10 + n % 20);
    screen.putChar(static_cast<std::uint8_t>('a' + n++ % 26));
  }
  reportBytes(state, sink);
}
BENCHMARK(BM_OneCharacter);

}  // namespace
