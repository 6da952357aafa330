// The points of the sound the flow of control passes (SoundMark): which
// tick's sample each return of a play stands for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/tone_test_fixtures.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

using enum ToneEntry::Kind;

// A hand-driven tick that tells its sample: tick n falls on sample 80 n.
class SampledTicks : public test::ManualTicks {
 public:
  explicit SampledTicks(const test::TickClock& clock, bool tells = true) : clock_(clock), tells_(tells) {}
  std::optional<std::uint64_t> sampleOfThisTick() const override {
    if (!tells_) return std::nullopt;
    return clock_.load() * 80;
  }

 private:
  const test::TickClock& clock_;
  bool tells_;
};

struct MarkRig {
  explicit MarkRig(bool tells = true) : ticks(clock, tells) {}
  test::TickClock clock{0};
  test::RecordingGenerator generator{clock};
  SampledTicks ticks;
  ToneQueue queue{generator, ticks};

  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      ++clock;
      queue.toneTick();
    }
  }
  void note(std::uint16_t sounding, std::uint16_t gap) {
    queue.queueToneEntry({soundingOrRest, sounding, 440});
    queue.queueToneEntry({ToneEntry::Kind::gap, gap, silentPitch});
  }
  // A foreground wait on this thread while another delivers the ticks,
  // each only while the wait sleeps; then `after` more ticks, as the
  // rendering runs on before the caller's thread is back.
  void waitWithTicks(int after) {
    std::atomic<bool> done{false};
    std::thread helper([&] {
      while (!done.load()) {
        if (queue.waitingForTick()) {
          tick();
          if (!queue.waitingForTick()) tick(after);
        } else {
          std::this_thread::yield();
        }
      }
    });
    queue.waitWhileBusy([] {});
    done = true;
    helper.join();
  }
};

TEST(SoundMark, ABackgroundStartWaitsForItsFirstTickAndTakesThatTicksSample) {
  MarkRig rig;
  EXPECT_EQ(rig.queue.lastMark().number, 0u) << "nothing passed yet";
  rig.tick(5);  // ticks before the start count for nothing
  rig.note(30, 4);
  rig.queue.startPlayback();
  const SoundMark started = rig.queue.lastMark();
  EXPECT_EQ(started.number, 1u);
  EXPECT_EQ(started.state, SoundMark::State::pending) << "the first tick has not run";
  rig.tick();
  const SoundMark ticked = rig.queue.markOf(started.number);
  EXPECT_EQ(ticked.state, SoundMark::State::known);
  EXPECT_EQ(ticked.sample, 6u * 80) << "the tick that took the note";
  rig.tick(3);
  EXPECT_EQ(rig.queue.markOf(started.number).sample, 6u * 80) << "later ticks leave it";
}

TEST(SoundMark, AForegroundWaitStandsForItsReleasingTickNotTheTicksRenderedAfter) {
  MarkRig rig;
  rig.note(10, 2);
  rig.note(10, 2);  // two notes: the wait sleeps until the second sounds
  rig.queue.startPlayback();
  rig.waitWithTicks(7);
  const SoundMark mark = rig.queue.lastMark();
  ASSERT_EQ(mark.state, SoundMark::State::known);
  const std::uint64_t released = rig.queue.releaseTick();
  ASSERT_GT(released, 1u);
  // Ticks are counted from 1 here, as the clock is.
  EXPECT_EQ(mark.sample, released * 80);
  EXPECT_LT(mark.sample, rig.clock.load() * 80) << "ticks ran after the release";
}

TEST(SoundMark, AWaitThatFindsTheQueueNotBusyStandsForTheLastTickRun) {
  MarkRig rig;
  rig.note(100, 2);
  rig.queue.startPlayback();
  rig.tick(100);  // its last tick: not busy any more
  rig.queue.waitWhileBusy([] {});
  EXPECT_EQ(rig.queue.lastMark().state, SoundMark::State::known);
  EXPECT_EQ(rig.queue.lastMark().sample, 100u * 80);
}

TEST(SoundMark, StoppedBeforeItsFirstTickAMarkHasNothingToWaitFor) {
  MarkRig rig;
  rig.note(30, 4);
  rig.queue.startPlayback();
  rig.queue.stopTones();
  EXPECT_EQ(rig.queue.lastMark().state, SoundMark::State::none);
}

TEST(SoundMark, OnlyTheLastFewMarksAreKeptAndASourceWithoutSamplesMarksNone) {
  MarkRig rig;
  for (std::size_t i = 0; i < ToneQueue::marksKept + 2; ++i) {
    rig.note(3, 1);
    rig.queue.startPlayback();
    rig.tick(5);
  }
  const std::uint64_t last = rig.queue.lastMark().number;
  EXPECT_EQ(rig.queue.markOf(last).state, SoundMark::State::known);
  EXPECT_EQ(rig.queue.markOf(last - ToneQueue::marksKept + 1).state, SoundMark::State::known);
  EXPECT_EQ(rig.queue.markOf(last - ToneQueue::marksKept).state, SoundMark::State::none) << "too old";
  EXPECT_EQ(rig.queue.markOf(last + 1).state, SoundMark::State::none) << "not passed yet";

  MarkRig untold(false);
  untold.note(30, 4);
  untold.queue.startPlayback();
  untold.tick();
  EXPECT_EQ(untold.queue.lastMark().state, SoundMark::State::none);
}

}  // namespace
}  // namespace vorna

namespace vorna {
namespace {

// The first sample of each note, by its number among the sounding entries
// queued: what a response time is measured from.
TEST(SoundMark, EachSoundingEntryTellsTheSampleItBeganAtOnceTaken) {
  MarkRig rig;
  rig.note(3, 1);  // entry 1
  rig.note(3, 1);  // entry 2
  EXPECT_EQ(rig.queue.soundingEntriesQueued(), 2u);
  EXPECT_EQ(rig.queue.sampleOfSoundingEntry(1), std::nullopt) << "not taken yet";
  rig.queue.startPlayback();
  rig.tick(4);  // takes entry 1 at tick 1, its gap at 4
  EXPECT_EQ(rig.queue.sampleOfSoundingEntry(1), 1u * 80);
  EXPECT_EQ(rig.queue.sampleOfSoundingEntry(2), std::nullopt);
  rig.tick();
  EXPECT_EQ(rig.queue.sampleOfSoundingEntry(2), 5u * 80);
  // Dropped by a stop before it sounds: never told.
  rig.note(3, 1);
  rig.queue.stopTones();
  EXPECT_EQ(rig.queue.sampleOfSoundingEntry(3), std::nullopt);
  rig.note(3, 1);  // entry 4, after the stop
  rig.queue.startPlayback();
  rig.tick();
  EXPECT_EQ(rig.queue.soundingEntriesQueued(), 4u);
  EXPECT_EQ(rig.queue.sampleOfSoundingEntry(4), rig.clock.load() * 80);
}

}  // namespace
}  // namespace vorna
