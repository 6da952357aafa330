#pragma once
// The quiz machine: the one assembly of the program's parts (break keys,
// program lines, keyboard queue, screen, tone queue, tone player, line
// input, random state and the quiz's services), built from the ports that
// connect it to the world:
//   - tone generator and tick: what sounds the tone queue's entries,
//   - clock: the local time that seeds the draws,
//   - waits: the counted waits,
//   - screen sink: the observer set on `screen` (the terminal's renderer),
//   - key source: whatever feeds `keys` and `breakKeys` (the keyboard
//     reader), keys read like a file's bytes when redirectedKeys is set.
// The program's start-up builds it with the Linux adapters; the tests and
// benchmarks build the same machine with fakes.

#include <cstdint>

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "quiz/quiz_services.h"
#include "runtime/break_keys.h"
#include "runtime/clock_text.h"
#include "runtime/program.h"
#include "runtime/program_ending.h"
#include "runtime/random.h"
#include "runtime/wait_timer.h"
#include "tone/tone_generator.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {

struct QuizPorts {
  ToneGenerator& generator;
  TickSource& ticks;
  Clock& clock;
  WaitTimer& waits;
  bool redirectedKeys = false;
};

// How a run of the quiz ended: normal, breakKey or errorReport. For an
// error, its code and the position in the program's lines it was raised
// at, which the report names.
struct QuizEnd {
  ProgramEnding ending = ProgramEnding::normal;
  std::uint16_t errorCode = 0;
  std::uint16_t failurePosition = 0;
};

class QuizMachine {
 public:
  explicit QuizMachine(QuizPorts ports);
  QuizMachine(const QuizMachine&) = delete;
  QuizMachine& operator=(const QuizMachine&) = delete;

  // Runs the quiz until it ends. resetTonesFirst: reset the tone player
  // before the first line (it is reset again there); a run without a sound
  // output leaves it to the first line, which reports the failure under
  // line 10. Other exceptions pass through.
  QuizEnd run(bool resetTonesFirst = true);

  BreakKeys breakKeys;
  Program program;
  KeyboardQueue keys;
  TextScreen screen;
  ToneQueue queue;
  TonePlayer tones;
  LineInput lineInput;
  RandomGenerator random;
  QuizServices services;
};

}  // namespace vorna
