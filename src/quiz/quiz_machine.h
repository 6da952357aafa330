#pragma once
// The quiz machine: the one assembly of the program's parts (break keys,
// program lines, keyboard queue, screen, tone path, line input, random
// state and the quiz's services), built from what is passed in at its
// construction:
//   - ports: the tone generator and tick (or none: the machine's tone path
//     then runs on its own sample clock, which an audio thread renders),
//     the clock that seeds the draws, the counted waits, and whether the
//     key source (the keyboard reader, feeding keys and breakKeys) reads
//     keys like a file's bytes;
//   - observers: what is told of every judged answer and of the results;
//   - options: how the quiz is played (quiz/quiz_options.h; plain vorna:
//     the defaults), handed to the quiz's steps in services.
// The screen's observer (the terminal's renderer) is set on the screen
// once the terminal is taken. The program's start-up builds the machine
// with the Linux adapters and reaches its parts through outside(); the
// tests and benchmarks build the same machine with fakes.

#include <cstdint>

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "quiz/quiz_observer.h"
#include "quiz/quiz_options.h"
#include "quiz/quiz_services.h"
#include "runtime/break_keys.h"
#include "runtime/clock_text.h"
#include "runtime/program.h"
#include "runtime/program_ending.h"
#include "runtime/random.h"
#include "runtime/wait_timer.h"
#include "tone/tone_generator.h"
#include "tone/tone_path.h"

namespace vorna {

struct QuizPorts {
  // Both null: the tone path on its own sample clock (TonePath::driver).
  ToneGenerator* generator;
  TickSource* ticks;
  Clock& clock;
  WaitTimer& waits;
  bool redirectedKeys = false;
};

struct QuizObservers {
  // Told of every judged answer and of the results; none when null.
  QuizObserver* quiz = nullptr;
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
  explicit QuizMachine(QuizPorts ports, QuizObservers observers = {}, QuizOptions options = {});
  QuizMachine(const QuizMachine&) = delete;
  QuizMachine& operator=(const QuizMachine&) = delete;

  // Runs the quiz until it ends. resetTonesFirst: reset the tone player
  // before the first line (it is reset again there); a run without a sound
  // output leaves it to the first line, which reports the failure under
  // line 10. Other exceptions pass through.
  QuizEnd run(bool resetTonesFirst = true);

  // What the program's start-up and end sequence work with: the key
  // source feeds keys and breakKeys, the renderer observes screen, the
  // audio thread renders the tone path's driver, and the error report
  // names the program's lines.
  struct Outside {
    BreakKeys& breakKeys;
    KeyboardQueue& keys;
    TextScreen& screen;
    TonePath& tones;
    const Program& program;
  };
  Outside outside() { return {breakKeys, keys, screen, tonePath, program}; }

  // What another mode run on the machine's parts (the training session)
  // works with: the screen, the keys and line input, the tone player, the
  // program's line check and the counted waits.
  struct ModeParts {
    TextScreen& screen;
    KeyboardQueue& keys;
    LineInput& lineInput;
    TonePlayer& tones;
    Program& program;
    WaitTimer& waits;
  };
  ModeParts modeParts() { return {screen, keys, lineInput, tones, program, services.waits}; }

 protected:
  // The parts, for a test rig built on the machine.
  BreakKeys breakKeys;
  Program program;
  KeyboardQueue keys;
  TextScreen screen;
  TonePath tonePath;
  ToneQueue& queue = tonePath.queue();
  TonePlayer& tones = tonePath.player();
  LineInput lineInput;
  RandomGenerator random;
  QuizServices services;
};

}  // namespace vorna
