/*
 * Runs the quiz machine on test doubles and turns what happened into values a test can compare.
 * Playback uses a second thread: startTicks wakes it, and each pass advances the tick count and
 * calls the queue's toneTick, while the generator stamps its events with that count. The queue
 * must be attached before ticks start, and the thread must end before the queue is destroyed.
 */
#include "support/quiz_rig.h"

#include <chrono>

#include "quiz/note_table.h"
#include "quiz/pace.h"
#include "runtime/program_control.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna::test {

void RecordingGenerator::setTone(PitchSetting pitch) {
  std::lock_guard lock(mutex_);
  events_.push_back({false, pitch, tick_.load()});
}

void RecordingGenerator::toneOff() {
  std::lock_guard lock(mutex_);
  events_.push_back({true, silentPitch, tick_.load()});
}

std::vector<Sound> RecordingGenerator::sounds() const {
  std::lock_guard lock(mutex_);
  std::vector<Sound> out;
  for (std::size_t i = 0; i + 1 < events_.size(); ++i) {
    if (events_[i].off) continue;
    // A tone set at tick 5 and followed by any event at tick 9 lasts 4 ticks.
    out.push_back({events_[i].pitch, events_[i + 1].tick - events_[i].tick});
  }
  return out;
}

std::vector<Sound> RecordingGenerator::notes() const {
  std::vector<Sound> out;
  for (const Sound& s : sounds())
    if (s.pitch != silentPitch) out.push_back(s);
  return out;
}

FastTicks::FastTicks() : thread_([this] { run(); }) {}

FastTicks::~FastTicks() { shutdown(); }

void FastTicks::shutdown() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  // A second call finds nothing to join, so the destructor may follow an explicit shutdown.
  if (thread_.joinable()) thread_.join();
}

void FastTicks::startTicks() {
  {
    // Without the lock, the wake-up could fall between the helper's check and its sleep and be
    // lost.
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  wake_.notify_all();
}

// Does not wait for the helper: a tick already under way still finishes.
void FastTicks::stopTicks() { running_ = false; }

void FastTicks::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_.load() || running_.load(); });
      if (quit_) return;
    }
    while (running_ && !quit_) {
      ++tick_;
      queue_->toneTick();
      std::this_thread::yield();
    }
  }
}

QuizRig::QuizRig(bool redirectedKeys) : QuizMachine({&generator, &ticks, clock, waits, redirectedKeys}) {
  ticks.attach(queue);
}

QuizRig::~QuizRig() {
  // The queue's base is destroyed before the ports, so the helper must be gone first.
  ticks.shutdown();
  queue.stopTones();
}

void QuizRig::type(std::string_view utf8) {
  const std::string bytes = sjis(utf8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // The bytes 82 A0 become one key; a lead byte at the very end goes in as a single character.
    if (isLeadByte(b) && i + 1 < bytes.size()) {
      keys.push(KeyEvent::doubleByte(b, static_cast<std::uint8_t>(bytes[++i])));
    } else {
      keys.push(KeyEvent::character(b));
    }
  }
}

void QuizRig::waitForSilence() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (queue.playing() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

RunEnd QuizRig::runQuiz() {
  // The tone player is left to the quiz's own reset at its first line.
  const QuizEnd end = run(false);
  const std::optional<std::uint16_t> line = program.lines().lineAt(end.failurePosition);
  switch (end.ending) {
    case ProgramEnding::breakKey: return {RunEnd::brk, 0, line};
    case ProgramEnding::errorReport: return {RunEnd::error, RuntimeError(end.errorCode).number(), line};
    default: return {RunEnd::normalEnd, 0, line};
  }
}

std::string QuizRig::row(int r) const {
  // Only ASCII blanks are trimmed; full-width ones stay.
  std::string text = screen.rowText(r);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

QuizState readyState(int notesInPlay) {
  QuizState state;
  fillNoteNames(state);
  state.notesInPlay = Single(notesInPlay);
  state.paceFactor = defaultPace;
  return state;
}

}  // namespace vorna::test
