#pragma once
// Test doubles for the tone queue: a generator that records what it was
// told and in which tick, a tick source whose ticks the test delivers by
// hand, and a driver that runs a call while a helper thread delivers ticks
// one at a time, each only once the call sleeps waiting for one.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "tone/tone_queue.h"

namespace vorna {
// Shows entries as (kind, ticks, pitch) in test failures.
inline void PrintTo(const ToneEntry& entry, std::ostream* out) {
  *out << "(" << int(entry.kind) << ", " << entry.ticks << ", " << entry.pitch << ")";
}
}  // namespace vorna

namespace vorna::test {

// The number of the tick being delivered; 0 before the first.
using TickClock = std::atomic<std::uint64_t>;

struct GeneratorEvent {
  enum Kind { set, off } kind;
  PitchSetting pitch;
  std::uint64_t tick;  // the tick in which it happened
  friend bool operator==(const GeneratorEvent&, const GeneratorEvent&) = default;
  friend void PrintTo(const GeneratorEvent& event, std::ostream* out) {
    *out << (event.kind == set ? "set " : "off ") << event.pitch << " @" << event.tick;
  }
};

class RecordingGenerator : public ToneGenerator {
 public:
  explicit RecordingGenerator(const TickClock& clock) : clock_(clock) {}
  void setTone(PitchSetting pitch) override { record({GeneratorEvent::set, pitch, clock_.load()}); }
  void toneOff() override { record({GeneratorEvent::off, silentPitch, clock_.load()}); }
  std::vector<GeneratorEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void record(GeneratorEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  const TickClock& clock_;
  mutable std::mutex mutex_;
  std::vector<GeneratorEvent> events_;
};

class ManualTicks : public TickSource {
 public:
  void startTicks() override {
    running_ = true;
    ++starts_;
  }
  void stopTicks() override {
    running_ = false;
    ++stops_;
  }
  bool running() const { return running_; }
  int starts() const { return starts_; }
  int stops() const { return stops_; }

 private:
  std::atomic<bool> running_{false};
  std::atomic<int> starts_{0};
  std::atomic<int> stops_{0};
};

// A queue with its recording generator and hand-driven ticks.
struct QueueRig {
  TickClock clock{0};
  RecordingGenerator generator{clock};
  ManualTicks ticks;
  ToneQueue queue{generator, ticks};

  // Delivers one tick from the test's own thread.
  void tick() {
    ++clock;
    queue.toneTick();
  }
  void tick(int count) {
    for (int i = 0; i < count; ++i) {
      tick();
    }
  }

  struct CallResult {
    std::uint64_t returnedInTick;  // the last tick delivered before the call returned
    bool stalled;                  // the call slept with no tick running (or took too long)
  };

  // Runs call() here while a helper thread delivers ticks in step with it:
  // a tick only while call() sleeps in one of the queue's waits. So the
  // result names the very tick in which call() returned.
  CallResult runWithTicks(const std::function<void()>& call) {
    std::atomic<bool> done{false};
    std::atomic<bool> stalled{false};
    std::thread helper([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!done.load()) {
        if (queue.waitingForTick()) {
          if (!ticks.running() || std::chrono::steady_clock::now() > deadline) {
            stalled = true;
            queue.silence();  // releases the sleeping call
            return;
          }
          tick();
        } else {
          std::this_thread::yield();
        }
      }
    });
    struct JoinOnExit {
      std::atomic<bool>& done;
      std::thread& helper;
      ~JoinOnExit() {
        done = true;
        helper.join();
      }
    };
    {
      JoinOnExit join{done, helper};
      call();
    }
    return {clock.load(), stalled.load()};
  }
};

}  // namespace vorna::test
