#pragma once
// The quiz's steps on the program's own QuizMachine (the real screen
// model, line input, tone player and queue), built from small fake ports: keys scripted into a redirected
// keyboard queue, a fixed clock, waits that are only counted, and a tone
// generator that records each pitch with the tick in which it sounded,
// driven by a helper thread that ticks as fast as it can while playback
// runs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "quiz/quiz_machine.h"
#include "quiz/quiz_services.h"
#include "quiz/quiz_state.h"
#include "runtime/break_keys.h"
#include "runtime/clock_text.h"
#include "runtime/program.h"
#include "runtime/random.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna::test {

class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime time = {12, 0, 30, 0}) : time_(time) {}
  LocalTime localTime() override { return time_; }
  void set(LocalTime time) { time_ = time; }

 private:
  LocalTime time_;
};

// Counts the steps of every wait; can run an action after the n-th wait
// (counted from 1), for instance to post a break while the quiz waits.
class CountingWaits : public WaitTimer {
 public:
  void waitSteps(std::uint32_t steps) override {
    steps_.push_back(steps);
    if (action_ && steps_.size() == actionAfter_) action_();
  }
  const std::vector<std::uint32_t>& steps() const { return steps_; }
  void after(std::size_t n, std::function<void()> action) {
    actionAfter_ = n;
    action_ = std::move(action);
  }

 private:
  std::vector<std::uint32_t> steps_;
  std::size_t actionAfter_ = 0;
  std::function<void()> action_;
};

// One sound the generator made: a pitch (0 for silence) and how many ticks
// it lasted before the next setting or the stop.
struct Sound {
  PitchSetting pitch;
  std::uint64_t ticks;
  friend bool operator==(const Sound&, const Sound&) = default;
};

class RecordingGenerator : public ToneGenerator {
 public:
  explicit RecordingGenerator(const std::atomic<std::uint64_t>& tick) : tick_(tick) {}
  void setTone(PitchSetting pitch) override;
  void toneOff() override;
  // Every sound so far, in order; the one still sounding is left out.
  std::vector<Sound> sounds() const;
  // Only the sounding parts (pitch above 0).
  std::vector<Sound> notes() const;

 private:
  struct Event {
    bool off;
    PitchSetting pitch;
    std::uint64_t tick;
  };
  const std::atomic<std::uint64_t>& tick_;
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// Ticks on a helper thread, back to back, while started. Never holds a lock
// of its own while it calls toneTick.
class FastTicks : public TickSource {
 public:
  FastTicks();
  ~FastTicks() override;
  void attach(ToneQueue& queue) { queue_ = &queue; }
  void startTicks() override;
  void stopTicks() override;
  // Ends the helper thread; no tick is delivered afterwards.
  void shutdown();
  const std::atomic<std::uint64_t>& tickNumber() const { return tick_; }

 private:
  void run();
  ToneQueue* queue_ = nullptr;
  std::atomic<std::uint64_t> tick_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

// How a run of the quiz ended.
struct RunEnd {
  enum Kind { normalEnd, brk, error } kind = normalEnd;
  int errorNumber = 0;                // for error
  std::optional<std::uint16_t> line;  // the program line that was running
};

// The fake ports, built before the machine that uses them.
struct QuizRigPorts {
  FastTicks ticks;
  RecordingGenerator generator{ticks.tickNumber()};
  FixedClock clock;
  CountingWaits waits;
};

// The program's own machine on the fake ports: its parts (screen, keys,
// queue, tones, program, services, ...) are the rig's.
struct QuizRig : QuizRigPorts, QuizMachine {
  // redirectedKeys: the keys are read like a file's bytes (every poll
  // takes one and waits for it); otherwise like a terminal's (a poll with
  // no key waiting returns the empty text).
  explicit QuizRig(bool redirectedKeys = true);
  ~QuizRig();

  using QuizMachine::breakKeys;
  using QuizMachine::keys;
  using QuizMachine::lineInput;
  using QuizMachine::program;
  using QuizMachine::queue;
  using QuizMachine::random;
  using QuizMachine::screen;
  using QuizMachine::services;
  using QuizMachine::tonePath;
  using QuizMachine::tones;

  // Types a UTF-8 text as keys (converted to Shift-JIS; "\r" is Enter).
  void type(std::string_view utf8);
  // No more keys: the line input then raises error 62 and a key poll ends
  // the program.
  void endOfKeys() { keys.endOfInput(); }

  // Waits (up to a generous limit) until the notes queued so far have
  // played out.
  void waitForSilence();

  // Runs the whole quiz until it ends.
  RunEnd runQuiz();

  // The row's text in UTF-8 with the trailing blanks removed.
  std::string row(int r) const;
};

// A quiz state ready for the question steps: table filled, pace 1.5.
QuizState readyState(int notesInPlay);

}  // namespace vorna::test
