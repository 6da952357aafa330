#pragma once
// The training session on the quiz machine's parts: each trial plays the
// four interference notes as the quiz does, then a note drawn by the
// adaptive weights at one of the quiz's five octaves; the answer is typed
// on the line input at row 13 as in the quiz (Enter alone plays the note
// again, "Q" ends the session); the feedback names the right note, the
// time, and on a miss the signed distance and the right, typed and right
// notes again. The end screen gives each note's figures and the next step.

#include <cstdint>
#include <functional>
#include <optional>

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "quiz/quiz_machine.h"
#include "runtime/program.h"
#include "runtime/wait_timer.h"
#include "tone/tone_player.h"
#include "training/mastery.h"
#include "training/session_bounds.h"
#include "training/training_observer.h"

namespace vorna {

// Milliseconds on a monotonic clock, for the response times and the
// session's minutes.
class TrainingTime {
 public:
  virtual ~TrainingTime() = default;
  virtual std::int64_t nowMs() = 0;
  // The note the play that has just returned queued last: a number to ask
  // heardMs with (0: none is told).
  virtual std::uint64_t lastNoteQueued() { return 0; }
  // When that note's first sample is heard, on nowMs's clock; nullopt when
  // the sound does not tell (then the time the play returned counts).
  virtual std::optional<std::int64_t> heardMs(std::uint64_t note) {
    (void)note;
    return std::nullopt;
  }
};

// Where a session starts from: the training a history holds.
struct TrainingStart {
  bool withHistory = false;  // the session's trials are kept (a history is set)
  // Each note's last trials in the history, oldest first: mastery and the
  // weights count them with the session's own.
  TrialLog carried;
  int notesInPlay = firstNotesInPlay;  // as the history left them
  int trialsRead = 0;                  // training records the history holds
};

struct TrainingOptions {
  SessionBounds session;
  MasteryBounds mastery;
  std::uint64_t seed = 0;  // of the trainer's own draws
  TrainingStart start;
};

struct TrainingServices {
  TextScreen& screen;
  KeyboardQueue& keys;
  LineInput& lineInput;
  TonePlayer& tones;
  Program& program;  // the break and pause check
  WaitTimer& waits;
  TrainingTime& time;
  TrainingObserver* observer = nullptr;
};

// Runs a session to its end screen and the key after it. Returns only by
// throwing: ProgramEnd (the normal end, also the end of redirected
// input), ProgramBreak, or a RuntimeError to be reported.
[[noreturn]] void runTrainingSession(TrainingServices& services, const TrainingOptions& options);

// A quiz machine's parts as a session's services.
TrainingServices trainingServicesOf(QuizMachine& machine, TrainingTime& time, TrainingObserver* observer);

// Runs `session`, which returns only by throwing as runTrainingSession,
// after the tones' reset when resetTonesFirst; its end told as the
// quiz's is.
QuizEnd endOfSession(QuizMachine& machine, bool resetTonesFirst, const std::function<void()>& session);

// The session on a quiz machine's parts, its end told as the quiz's is.
// resetTonesFirst as for QuizMachine::run.
QuizEnd runTraining(QuizMachine& machine, TrainingTime& time, const TrainingOptions& options,
                    TrainingObserver* observer, bool resetTonesFirst = true);

}  // namespace vorna
