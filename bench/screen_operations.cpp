// Counts what a whole quiz asks of the screen: runs the quiz in-process on
// the real screen model, line input and tone player (silent generator,
// ticks back to back, waits of no duration), types the same answers as
// scripts/bench.sh types into the real program, and reports
//   operations        screen notifications (each one a chance to repaint)
//   incremental_bytes what the renderer sent for them, diff by diff
//   full_paint_first  a full paint of the first screen on a fresh renderer
//   full_paint_mean   the mean full paint over all operations
//   full_repaint_bytes the sum of a full paint after every operation
// as key=value lines. Usage: screen_operations [QUESTIONS [NOTES [ANSWER]]]

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/screen_renderer.h"
#include "console/text_screen.h"
#include "quiz/quiz_machine.h"
#include "runtime/break_keys.h"
#include "runtime/clock_text.h"
#include "runtime/program.h"
#include "runtime/program_control.h"
#include "runtime/random.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace {

using namespace vorna;

struct CountingSink : TerminalSink {
  std::size_t bytes = 0;
  void write(std::string_view b) override { bytes += b.size(); }
};

struct SilentGenerator : ToneGenerator {
  void setTone(PitchSetting) override {}
  void toneOff() override {}
};

// Ticks the queue on a helper thread as fast as it can while started, so
// the tones play out at once. start/stop only flip a flag: they are called
// with the queue's lock held, or from inside a tick.
class BackToBackTicks : public TickSource {
 public:
  explicit BackToBackTicks(ToneQueue*& queue) : queue_(queue), thread_([this] { run(); }) {}
  ~BackToBackTicks() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void startTicks() override {
    {
      std::lock_guard lock(mutex_);
      running_ = true;
    }
    wake_.notify_all();
  }
  void stopTicks() override { running_ = false; }

 private:
  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return quit_.load() || running_.load(); });
        if (quit_) return;
      }
      while (running_ && !quit_) {
        queue_->toneTick();
        std::this_thread::yield();
      }
    }
  }
  ToneQueue*& queue_;
  std::atomic<bool> running_{false};
  std::atomic<bool> quit_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

struct NoonClock : Clock {
  LocalTime localTime() override { return {12, 0, 30, 0}; }
};

struct NoWaits : WaitTimer {
  void waitSteps(std::uint32_t) override {}
};

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Shows every operation through the program's renderer, prices a full
// repaint of the same screen on a fresh renderer, and types the answers
// when the prompts show, as a user at the terminal would.
class CountingObserver : public ScreenObserver {
 public:
  CountingObserver(KeyboardQueue& keys, ColourMode mode, std::string questions, std::string notes, std::string answer)
      : keys_(keys),
        mode_(mode),
        renderer_(incremental_, mode),
        questions_(std::move(questions)),
        notes_(std::move(notes)),
        answer_(std::move(answer)) {}

  void screenChanged(const TextScreen& screen) override {
    ++operations;
    renderer_.screenChanged(screen);
    CountingSink fresh;
    ScreenRenderer full(fresh, mode_);
    full.screenChanged(screen);
    if (operations == 1) fullPaintFirst = fresh.bytes;
    fullRepaintBytes += fresh.bytes;
    answerKeys(screen);
  }

  std::size_t incrementalBytes() const { return incremental_.bytes; }

  std::size_t operations = 0;
  std::size_t fullPaintFirst = 0;
  std::size_t fullRepaintBytes = 0;

 private:
  void type(std::string_view text) {
    for (char c : text) keys_.push(KeyEvent::character(static_cast<std::uint8_t>(c)));
  }

  void answerKeys(const TextScreen& screen) {
    if (stage_ == 0 && screen.rowText(5).find("出題数は?") != std::string::npos) {
      type(questions_ + "\r");
      stage_ = 1;
    } else if (stage_ == 1 && screen.rowText(6).find("出音数(2 から 12まで)は?") != std::string::npos) {
      type(notes_ + "\r");
      stage_ = 2;
    } else if (stage_ == 2) {
      const bool bare = trimmed(screen.rowText(13)) == " 音階は ?";
      if (bare && !answered_) type(answer_ + "\r");
      answered_ = bare;
      if (screen.rowText(18).find("つづけますか？") != std::string::npos) {
        type("n");
        stage_ = 3;
      }
    }
  }

  KeyboardQueue& keys_;
  const ColourMode mode_;
  CountingSink incremental_;
  ScreenRenderer renderer_;
  const std::string questions_;
  const std::string notes_;
  const std::string answer_;
  int stage_ = 0;
  bool answered_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string questions = argc > 1 ? argv[1] : "5";
  const std::string notes = argc > 2 ? argv[2] : "3";
  const std::string answer = argc > 3 ? argv[3] : "C";
  // The colours the program picks for the terminal bench.sh gives it.
  const ColourMode mode =
      colourModeFor({std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("TMUX") != nullptr});

  SilentGenerator generator;
  ToneQueue* queueForTicks = nullptr;
  BackToBackTicks ticks{queueForTicks};
  NoonClock clock;
  NoWaits waits;
  QuizMachine machine({&generator, &ticks, clock, waits});
  queueForTicks = &machine.outside().tones.queue();
  TextScreen& screen = machine.outside().screen;
  KeyboardQueue& keys = machine.outside().keys;

  CountingObserver observer(keys, mode, questions, notes, answer);
  screen.setObserver(&observer);
  bool ended = false;
  try {
    ended = machine.run().ending == ProgramEnding::normal;
  } catch (...) {
  }
  screen.setObserver(nullptr);
  machine.outside().tones.queue().stopTones();
  if (!ended) {
    std::fprintf(stderr, "screen_operations: the quiz did not reach its normal end\n");
    return 1;
  }
  const double mean = observer.operations == 0
                          ? 0.0
                          : static_cast<double>(observer.fullRepaintBytes) / static_cast<double>(observer.operations);
  std::printf("operations=%zu\n", observer.operations);
  std::printf("incremental_bytes=%zu\n", observer.incrementalBytes());
  std::printf("full_paint_first=%zu\n", observer.fullPaintFirst);
  std::printf("full_paint_mean=%.0f\n", mean);
  std::printf("full_repaint_bytes=%zu\n", observer.fullRepaintBytes);
  return 0;
}
