// What one key costs the line editor: the pure step, the echo layout of a
// full line, and a whole line typed through editLine with its re-showing
// (one key at a time, and in groups as fast typing delivers them).

#include <benchmark/benchmark.h>

#include <string>

#include "console/keyboard_queue.h"
#include "console/line_buffer.h"
#include "console/line_echo.h"
#include "console/line_editor.h"
#include "console/text_screen.h"

namespace {

using vorna::KeyEvent;

void BM_TypeAFullLine(benchmark::State& state) {
  for (auto _ : state) {
    vorna::LineBuffer b;
    for (int i = 0; i < 255; ++i) vorna::applyKey(b, KeyEvent::character('a'));
    benchmark::DoNotOptimize(b.text.data());
  }
  state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_TypeAFullLine);

void BM_CursorLeftAcrossAWideLine(benchmark::State& state) {
  vorna::LineBuffer full;
  for (int i = 0; i < 127; ++i) vorna::applyKey(full, KeyEvent::doubleByte(0x88, 0x9F));
  for (auto _ : state) {
    vorna::LineBuffer b = full;
    while (b.cursor > 0) vorna::applyKey(b, KeyEvent::specialKey(vorna::SpecialKey::left));
    benchmark::DoNotOptimize(b.cursor);
  }
  state.SetItemsProcessed(state.iterations() * 127);
}
BENCHMARK(BM_CursorLeftAcrossAWideLine);

void BM_LayoutAFullLine(benchmark::State& state) {
  const std::string text(255, 'a');
  for (auto _ : state) {
    auto layout = vorna::layoutEcho(text, 11);
    benchmark::DoNotOptimize(layout.coveredEnd);
  }
}
BENCHMARK(BM_LayoutAFullLine);

// editLine over a whole line: range(0) keys are pushed before each wait
// (1: one re-show per key; 16 or more: re-shows per group).
void BM_EditLine(benchmark::State& state) {
  const int perWait = static_cast<int>(state.range(0));
  for (auto _ : state) {
    vorna::TextScreen screen;
    vorna::KeyboardQueue keys;
    int typed = 0;
    vorna::LineEditor editor(screen, keys, [&] {
      for (int i = 0; i < perWait && typed < 255; ++i, ++typed) keys.push(KeyEvent::character('a'));
      if (typed == 255) keys.push(KeyEvent::character(13));
    });
    screen.positionCursor(5, 11);
    auto line = editor.editLine();
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_EditLine)->Arg(1)->Arg(16)->Arg(255);

}  // namespace
