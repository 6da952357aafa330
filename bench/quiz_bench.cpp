// What the quiz's own screens cost: time and bytes sent to the terminal for
// one answered question (prompt, echo, verdict, tally line) and for the
// results screen (twenty scrolls, the table, the overall line, the grade).

#include <benchmark/benchmark.h>

#include <string_view>

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/screen_renderer.h"
#include "console/text_screen.h"
#include "quiz/answer.h"
#include "quiz/note_table.h"
#include "quiz/pace.h"
#include "quiz/quiz_machine.h"
#include "quiz/quiz_services.h"
#include "quiz/results.h"
#include "runtime/break_keys.h"
#include "runtime/program.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace {

using namespace vorna;

// Keeps a running total of sizes and drops the text itself. DoNotOptimize makes the compiler treat
// the data as used, so the work of producing it stays in the timing.
struct CountingSink : TerminalSink {
  std::size_t bytes = 0;
  void write(std::string_view b) override {
    bytes += b.size();
    benchmark::DoNotOptimize(b.data());
  }
};

struct SilentGenerator : ToneGenerator {
  void setTone(PitchSetting) override {}
  void toneOff() override {}
};
struct NoTicks : TickSource {
  void startTicks() override {}
  void stopTicks() override {}
};
struct NoClock : Clock {
  LocalTime localTime() override { return {}; }
};
struct NoWaits : WaitTimer {
  void waitSteps(std::uint32_t) override {}
};

// The program's quiz machine, its services reached as the quiz steps do.
struct StepMachine : QuizMachine {
  using QuizMachine::QuizMachine;
  using QuizMachine::services;
};

// The program's quiz machine on silent fake ports, its screen drawn by the
// renderer into a sink that only counts.
struct Rig {
  CountingSink sink;
  ScreenRenderer renderer{sink, ColourMode::trueColour};
  SilentGenerator generator;
  NoTicks ticks;
  NoClock clock;
  NoWaits waits;
  StepMachine machine{{&generator, &ticks, clock, waits, true}};
  TextScreen& screen = machine.outside().screen;
  KeyboardQueue& keys = machine.outside().keys;
  QuizServices& services = machine.services;

  Rig() { screen.setObserver(&renderer); }
};

QuizState stateWithNotes(int notes) {
  QuizState state;
  fillNoteNames(state);
  state.notesInPlay = Single(notes);
  state.paceFactor = defaultPace;
  return state;
}

void BM_AnsweredQuestion(benchmark::State& bench) {
  Rig rig;
  QuizState state = stateWithNotes(12);
  state.noteIndex = Single(8);
  state.expectedName = "F#";
  for (auto _ : bench) {
    // The whole answer and its return are queued before the question is asked, since nothing else
    // in this single-threaded loop could type them later.
    for (char c : std::string_view("f#\r")) rig.keys.push(KeyEvent::character(static_cast<std::uint8_t>(c)));
    askAndJudge(rig.services, state);
    showTallyLine(rig.services, state);
    // Blanks 36 columns of row 13 so that the next pass has the line to draw again; the bytes this
    // sends are part of the figure.
    rig.screen.positionCursor(13, 1);
    rig.screen.printText(std::string(36, ' '), true);
  }
  bench.counters["bytes"] = benchmark::Counter(static_cast<double>(rig.sink.bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AnsweredQuestion);

void BM_ResultsScreen(benchmark::State& bench) {
  Rig rig;
  QuizState state = stateWithNotes(12);
  // Entries are used from 1, not 0. Note i gets i right and 13 - i wrong, so note 1 has 1 and 12,
  // and both totals come to 78.
  for (std::size_t i = 1; i <= 12; ++i) {
    state.correctByNote[i] = Single(static_cast<int>(i));
    state.wrongByNote[i] = Single(static_cast<int>(13 - i));
    state.correctCount = state.correctCount + state.correctByNote[i];
    state.wrongCount = state.wrongCount + state.wrongByNote[i];
  }
  std::size_t before = 0;
  std::size_t bytes = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    rig.screen.clearScreen();
    showTallyLine(rig.services, state);
    // Taken after the clear and the tally line, so their bytes stay out of the sum just as their
    // time does.
    before = rig.sink.bytes;
    bench.ResumeTiming();
    showResults(rig.services, state);
    bytes += rig.sink.bytes - before;
  }
  bench.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ResultsScreen);

}  // namespace
