#include "tone/tone_queue.h"

#include <gtest/gtest.h>

#include "support/raised_error.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/run_time_error.h"
#include "support/eventually.h"
#include "support/tone_test_fixtures.h"

namespace vorna {
namespace {

using enum ToneEntry::Kind;

using test::GeneratorEvent;
using test::QueueRig;

// The tick is the clock's number for the tick in which the generator was called, so an entry taken
// by the very first tick is setAt(pitch, 1).
constexpr GeneratorEvent setAt(PitchSetting pitch, std::uint64_t tick) { return {GeneratorEvent::set, pitch, tick}; }
constexpr GeneratorEvent offAt(std::uint64_t tick) { return {GeneratorEvent::off, silentPitch, tick}; }

class ToneQueueTest : public ::testing::Test {
 protected:
  QueueRig rig;
  // Refers to the queue inside rig, so rig has to be declared first.
  ToneQueue& queue = rig.queue;
};

TEST_F(ToneQueueTest, HoldsThirtyEightEntriesThenHasRoomAgainAfterOneTick) {
  for (int i = 0; i < 38; ++i) {
    ASSERT_TRUE(queue.queueToneEntry({soundingOrRest, 10, 440})) << "entry " << i + 1;
  }
  // 38 entries of 5 bytes make 190; a 39th would need 195, more than the ring's 192.
  EXPECT_EQ(queue.bytesInUse(), 190u);
  EXPECT_FALSE(queue.queueToneEntry({soundingOrRest, 10, 440}));
  EXPECT_EQ(queue.notesWaiting(), 38) << "a refused entry is not counted";
  EXPECT_EQ(queue.bytesInUse(), 190u);

  queue.startPlayback();
  rig.tick();
  // An entry leaves the ring when it starts to sound, not when it ends, so the first tick already
  // frees 5 bytes: room for exactly one more.
  EXPECT_EQ(queue.bytesInUse(), 185u);
  EXPECT_TRUE(queue.queueToneEntry({soundingOrRest, 10, 440}));
  EXPECT_FALSE(queue.queueToneEntry({soundingOrRest, 10, 440}));
}

TEST_F(ToneQueueTest, RefusesOnlyPastOneHundredEightySevenBytes) {
  // 37 entries use 185 bytes: one more fits (190), then nothing.
  for (int i = 0; i < 37; ++i) {
    ASSERT_TRUE(queue.queueToneEntry({gap, 1, silentPitch}));
  }
  EXPECT_EQ(queue.bytesInUse(), 185u);
  EXPECT_TRUE(queue.queueToneEntry({gap, 1, silentPitch}));
  EXPECT_FALSE(queue.queueToneEntry({gap, 1, silentPitch}));
}

TEST_F(ToneQueueTest, OnlySoundingEntriesCountAsNotesWaiting) {
  queue.queueToneEntry({soundingOrRest, 262, 740});
  queue.queueToneEntry({gap, 37, silentPitch});
  // A rest is a soundingOrRest entry with silentPitch. It counts as a note although nothing is
  // heard; only the gap kind is left out.
  queue.queueToneEntry({soundingOrRest, 300, silentPitch});
  EXPECT_EQ(queue.notesWaiting(), 2);
  queue.startPlayback();
  rig.tick();  // takes the first sounding part
  EXPECT_EQ(queue.notesWaiting(), 1);
  // Tick 1 loaded 262 ticks, so the entry lasts through tick 262 and tick 263 takes the gap. 37
  // more ticks reach tick 300, which takes the rest.
  rig.tick(262);  // takes the gap
  EXPECT_EQ(queue.notesWaiting(), 1);
  rig.tick(37);  // takes the rest
  EXPECT_EQ(queue.notesWaiting(), 0);
}

TEST_F(ToneQueueTest, EntriesComeOutInOrderWithTheirValuesAcrossTheRingsEnd) {
  // 192 bytes hold no whole number of 5-byte entries, so entries straddle
  // the end of the ring; 16-bit values test both bytes of each field.
  std::vector<ToneEntry> sent;
  // 120 entries are 600 bytes, so the ring wraps three times. The pitches run from 0x0131 to
  // 0x78A8, all different and with unequal high and low bytes, so a misplaced entry or swapped
  // bytes would show.
  for (int i = 0; i < 120; ++i) {
    sent.push_back({i % 2 ? soundingOrRest : gap, static_cast<std::uint16_t>(1 + i % 3),
                    static_cast<PitchSetting>(0x0101 * (i + 1) + 0x30)});
  }
  std::size_t next = 0;
  auto topUp = [&] {
    // The index moves on only when an entry is accepted, so a refused one is offered again at the
    // next call and none is lost or sent twice.
    while (next < sent.size() && queue.queueToneEntry(sent[next])) {
      ++next;
    }
  };
  topUp();
  const std::vector<ToneEntry> firstBatch(sent.begin(), sent.begin() + 38);
  EXPECT_EQ(queue.queuedEntries(), firstBatch);

  queue.startPlayback();
  std::vector<GeneratorEvent> expected;
  std::uint64_t startTick = 1;
  // Start ticks are running sums of the durations 1, 2, 3, 1, 2, 3: entries start in ticks 1, 2,
  // 4, 7, 8 and so on. The durations total 240, which puts the off event in tick 241.
  for (const ToneEntry& entry : sent) {
    expected.push_back(setAt(entry.pitch, startTick));
    startTick += entry.ticks;
  }
  expected.push_back(offAt(startTick));  // the tick that finds the queue dry
  // Topping up after each tick keeps the queue from running dry before the last entry is sent, so
  // playing() turns false only at the true end.
  while (queue.playing()) {
    rig.tick();
    topUp();
  }
  EXPECT_EQ(rig.generator.events(), expected);
}

TEST_F(ToneQueueTest, AnEntrySoundsExactlyItsTicksAndTheNextStartsInTheTickItEnds) {
  queue.queueToneEntry({soundingOrRest, 262, 740});
  queue.queueToneEntry({gap, 37, silentPitch});
  queue.startPlayback();
  rig.tick(262);
  // The tick that takes an entry counts as its first, so after 262 ticks the counter stands at 1,
  // not 0.
  EXPECT_EQ(queue.ticksLeft(), 1) << "tick 262 is the sounding part's last";
  rig.tick(37);
  EXPECT_TRUE(queue.playing());
  rig.tick();
  EXPECT_FALSE(queue.playing());
  // 740 Hz from tick 1 to tick 263 = 262 tick periods, the gap from 263 to
  // 300 = 37 periods, then the dry queue stops the generator and the tick.
  EXPECT_EQ(rig.generator.events(), (std::vector<GeneratorEvent>{setAt(740, 1), setAt(silentPitch, 263), offAt(300)}));
  EXPECT_EQ(rig.ticks.stops(), 1);
  EXPECT_FALSE(rig.ticks.running());
}

TEST_F(ToneQueueTest, TicksDoNothingUntilPlaybackStartsAndStartingTwiceStartsOnce) {
  queue.queueToneEntry({soundingOrRest, 5, 440});
  rig.tick(3);
  EXPECT_TRUE(rig.generator.events().empty());
  // The queue counts only ticks that come while it plays, but the rig's clock moves on regardless.
  // That is why the 440 event below carries tick 4 and not 1.
  EXPECT_EQ(queue.tickCount(), 0u);
  queue.startPlayback();
  queue.startPlayback();
  EXPECT_EQ(rig.ticks.starts(), 1);
  EXPECT_TRUE(rig.generator.events().empty()) << "silent until the first tick takes an entry";
  rig.tick();
  EXPECT_EQ(rig.generator.events(), (std::vector<GeneratorEvent>{setAt(440, 4)}));
}

struct BusyCase {
  std::string name;
  std::vector<ToneEntry> entries;
  int ticks;  // delivered after startPlayback
  std::uint16_t notesWaiting;
  std::uint16_t ticksLeft;
  bool busy;
};

// Busy needs at least two notes waiting or at least two ticks left. The two numbers are not added:
// one note waiting with one tick left is not busy, which lets a caller go on during the last tick
// of a note.
TEST_F(ToneQueueTest, BusyWhileTwoNotesWaitOrTwoTicksAreLeft) {
  const std::vector<BusyCase> cases = {
      {"empty", {}, 0, 0, 0, false},
      {"one note waiting", {{soundingOrRest, 3, 440}}, 0, 1, 0, false},
      {"a note and its gap waiting", {{soundingOrRest, 3, 440}, {gap, 2, 0}}, 0, 1, 0, false},
      {"two notes waiting", {{soundingOrRest, 3, 440}, {soundingOrRest, 3, 440}}, 0, 2, 0, true},
      {"three ticks left", {{soundingOrRest, 3, 440}}, 1, 0, 3, true},
      {"two ticks left", {{soundingOrRest, 3, 440}}, 2, 0, 2, true},
      {"last tick", {{soundingOrRest, 3, 440}}, 3, 0, 1, false},
      {"last tick, one note behind", {{soundingOrRest, 3, 440}, {soundingOrRest, 3, 440}}, 3, 1, 1, false},
      {"two ticks left, one note behind", {{soundingOrRest, 3, 440}, {soundingOrRest, 3, 440}}, 2, 1, 2, true},
  };
  for (const auto& c : cases) {
    // Each row gets its own rig, so no entries or ticks carry over from the row before.
    QueueRig fresh;
    for (const ToneEntry& entry : c.entries) {
      fresh.queue.queueToneEntry(entry);
    }
    fresh.queue.startPlayback();
    fresh.tick(c.ticks);
    EXPECT_EQ(fresh.queue.notesWaiting(), c.notesWaiting) << c.name;
    EXPECT_EQ(fresh.queue.ticksLeft(), c.ticksLeft) << c.name;
    EXPECT_EQ(fresh.queue.toneBusy(), c.busy) << c.name;
  }
}

// A call's queueing is judged as the call found the queue, however many
// ticks took its entries meanwhile: a note and its gap queued to a silent
// queue whose tick runs on are not busy even when a tick takes the note
// between the two; queued behind a note with ticks left, or two notes, they
// are.
TEST_F(ToneQueueTest, BusyAsTheCallQueuedItsEntriesWhateverTheTickTookMeanwhile) {
  {
    QueueRig fresh;
    fresh.queue.startPlayback();  // the tick runs on with nothing to take
    fresh.queue.beginCall();
    fresh.queue.queueToneEntry({soundingOrRest, 262, 440});
    fresh.tick();  // takes the note before its gap is queued
    fresh.queue.queueToneEntry({gap, 37, 0});
    EXPECT_TRUE(fresh.queue.toneBusy());
    EXPECT_FALSE(fresh.queue.busyAsCallQueued());
  }
  {
    QueueRig fresh;
    fresh.queue.queueToneEntry({soundingOrRest, 262, 440});
    fresh.queue.startPlayback();
    fresh.tick();  // the earlier note sounds
    fresh.queue.beginCall();
    fresh.queue.queueToneEntry({soundingOrRest, 262, 880});
    EXPECT_TRUE(fresh.queue.busyAsCallQueued());
  }
  {
    QueueRig fresh;
    fresh.queue.beginCall();
    fresh.queue.queueToneEntry({soundingOrRest, 3, 440});
    fresh.queue.queueToneEntry({soundingOrRest, 3, 440});
    EXPECT_TRUE(fresh.queue.busyAsCallQueued());
  }
}

TEST_F(ToneQueueTest, StopTonesSilencesEmptiesAndStopsTheTick) {
  for (int i = 0; i < 10; ++i) {
    queue.queueToneEntry({soundingOrRest, 100, 880});
  }
  queue.startPlayback();
  rig.tick(5);
  queue.stopTones();
  // The off event carries tick 5 because stopTones silences the generator itself, without waiting
  // for a sixth tick.
  EXPECT_EQ(rig.generator.events().back(), offAt(5));
  EXPECT_EQ(queue.bytesInUse(), 0u);
  EXPECT_EQ(queue.notesWaiting(), 0);
  EXPECT_EQ(queue.ticksLeft(), 0);
  EXPECT_FALSE(queue.playing());
  EXPECT_FALSE(rig.ticks.running());
  EXPECT_FALSE(queue.toneBusy());

  rig.tick(3);  // ticks still in flight after the stop change nothing
  EXPECT_EQ(rig.generator.events().size(), 2u);
  // One entry had been taken and nine were waiting at the stop. Fitting a full 38 now shows that
  // all the space came back.
  for (int i = 0; i < 38; ++i) {
    EXPECT_TRUE(queue.queueToneEntry({soundingOrRest, 1, 440}));
  }
}

TEST_F(ToneQueueTest, WithoutAGeneratorEveryToneOperationIsErrorFive) {
  queue.setGeneratorAvailable(false);
  // clang-format off
  const std::vector<std::pair<std::string, std::function<void()>>> operations = {
      {"queueToneEntry", [&] { queue.queueToneEntry({soundingOrRest, 10, 440}); }},
      {"startPlayback", [&] { queue.startPlayback(); }},
      {"stopTones", [&] { queue.stopTones(); }},
      {"waitWhileBusy", [&] { queue.waitWhileBusy([] {}); }},
  };
  // clang-format on
  for (const auto& [name, operation] : operations) {
    // The queue is empty here, so even a wait that would have nothing to wait for must raise. The
    // counts after the loop show that the refused calls changed nothing.
    EXPECT_EQ(vorna::test::raisedError(operation), errorNumber::argumentRange) << name;
  }
  EXPECT_EQ(queue.bytesInUse(), 0u);
  EXPECT_EQ(rig.ticks.starts(), 0);

  // Unlike stopTones, silence() may be called without a generator: it neither raises nor stops the
  // tick source.
  EXPECT_NO_THROW(queue.silence());
  EXPECT_TRUE(rig.generator.events().empty()) << "silence() leaves a missing generator alone";
  EXPECT_EQ(rig.ticks.stops(), 0);
}

TEST_F(ToneQueueTest, SilenceStopsLikeStopTonesWhenTheGeneratorIsThere) {
  queue.queueToneEntry({soundingOrRest, 100, 880});
  queue.startPlayback();
  rig.tick();
  queue.silence();
  // Both events carry tick 1, since the stop came before another tick was delivered.
  EXPECT_EQ(rig.generator.events(), (std::vector<GeneratorEvent>{setAt(880, 1), offAt(1)}));
  EXPECT_FALSE(queue.playing());
  EXPECT_EQ(rig.ticks.stops(), 1);
}

TEST_F(ToneQueueTest, ForegroundWaitEndsInTheTickBusyFirstTurnsFalseCheckingBeforeEveryTest) {
  queue.queueToneEntry({soundingOrRest, 262, 740});
  queue.queueToneEntry({gap, 37, silentPitch});
  queue.queueToneEntry({soundingOrRest, 262, 740});
  queue.queueToneEntry({gap, 37, silentPitch});
  queue.startPlayback();
  int checks = 0;
  const auto result = rig.runWithTicks([&] { queue.waitWhileBusy([&] { ++checks; }); });
  ASSERT_FALSE(result.stalled);
  // After tick 1 one note waits and 262 ticks are left. Tick 262 brings the counter down to 1, the
  // first moment at which neither busy condition holds.
  EXPECT_EQ(result.returnedInTick, 262u) << "the first note's last sounding tick, the second note waiting";
  // The wait sleeps through ticks that leave the queue busy; waking in each one would give far
  // more than two checks.
  EXPECT_EQ(checks, 2) << "one check before the first test and one in the tick that releases it";
  EXPECT_EQ(queue.releaseTick(), 262u);
}

TEST_F(ToneQueueTest, ForegroundWaitReturnsAtOnceWhenNotBusy) {
  queue.queueToneEntry({soundingOrRest, 262, 740});
  queue.queueToneEntry({gap, 37, silentPitch});
  queue.startPlayback();
  int checks = 0;
  const auto result = rig.runWithTicks([&] { queue.waitWhileBusy([&] { ++checks; }); });
  EXPECT_FALSE(result.stalled);
  // One note waiting with no ticks loaded is not busy, so the wait ends before any tick comes. The
  // check still runs once.
  EXPECT_EQ(result.returnedInTick, 0u);
  EXPECT_EQ(checks, 1);
}

TEST_F(ToneQueueTest, ABreakRaisedByTheCheckEndsTheForegroundWait) {
  queue.queueToneEntry({soundingOrRest, 262, 740});
  queue.queueToneEntry({soundingOrRest, 262, 740});
  queue.startPlayback();
  std::atomic<bool> breakPosted{false};
  std::atomic<bool> broke{false};
  struct Break {};
  std::thread call([&] {
    try {
      queue.waitWhileBusy([&] {
        // Caught on the same thread, because an exception that leaves a std::thread function ends
        // the program.
        if (breakPosted) throw Break{};
      });
    } catch (const Break&) {
      broke = true;
    }
  });
  while (!queue.waitingForTick()) std::this_thread::yield();
  rig.tick(9);
  EXPECT_TRUE(queue.waitingForTick()) << "the ticks before the release leave the wait asleep";
  // The break key comes in tick 9 and wakes the wait, whose check raises.
  breakPosted = true;
  queue.wakeWaiters();
  call.join();
  EXPECT_TRUE(broke);
}

TEST_F(ToneQueueTest, WaitForRoomReturnsAtTheNextTickOrAtOnce) {
  EXPECT_NO_THROW(queue.waitForRoom()) << "room: returns at once";
  for (int i = 0; i < 38; ++i) {
    queue.queueToneEntry({soundingOrRest, 3, 440});
  }
  queue.waitForRoom();  // full but no tick running: nothing to wait for
  queue.startPlayback();
  const auto result = rig.runWithTicks([&] { queue.waitForRoom(); });
  EXPECT_FALSE(result.stalled);
  // The first tick takes one entry, from 190 down to 185 bytes, and that is the room the caller
  // waits for.
  EXPECT_EQ(result.returnedInTick, 1u);
}

// A tick thread running freely against the caller: every entry comes out
// once, in order. Run under ThreadSanitizer to check the locking.
TEST(ToneQueueConcurrency, AFreeRunningTickAndTheCallerShareTheQueue) {
  QueueRig rig;
  std::atomic<bool> done{false};
  std::thread tickThread([&] {
    while (!done.load()) {
      // Ticks also arrive before playback starts and after the queue has run dry; they do nothing
      // then.
      rig.queue.toneTick();
      std::this_thread::yield();
    }
  });
  constexpr int count = 600;
  for (int i = 1; i <= count; ++i) {
    // The pitch doubles as a sequence number from 1 to 600, which lets the end of the test check
    // the order.
    const ToneEntry entry{i % 2 ? soundingOrRest : gap, 1, static_cast<PitchSetting>(i)};
    while (!rig.queue.queueToneEntry(entry)) {
      // A full queue drains only while it plays, so playback has to be on before trying again.
      rig.queue.startPlayback();
      std::this_thread::yield();
    }
    // The tick thread may have run the queue dry and stopped playback since the last entry, so it
    // is started again after each one. If it is already playing, this changes nothing.
    rig.queue.startPlayback();
    (void)rig.queue.toneBusy();
  }
  while (rig.queue.playing()) {
    std::this_thread::yield();
  }
  // The tick thread is joined before the events are read, so nothing is still adding to them.
  done = true;
  tickThread.join();

  std::vector<PitchSetting> played;
  // Off events are skipped, since how often the queue runs dry between two entries depends on
  // thread timing.
  for (const GeneratorEvent& event : rig.generator.events()) {
    if (event.kind == GeneratorEvent::set) {
      played.push_back(event.pitch);
    }
  }
  ASSERT_EQ(played.size(), static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    EXPECT_EQ(played[static_cast<std::size_t>(i - 1)], i);
  }
  EXPECT_EQ(rig.queue.notesWaiting(), 0);
}

// Counts the queue's word that the caller is back.
class ReturnCountingTicks : public test::ManualTicks {
 public:
  void callerReturned() override { ++returns; }
  std::atomic<int> returns{0};
};

// Two notes of three ticks, 440 then 660, playing on ticks given by hand.
struct TwoNotes {
  // The order matters twice: the generator needs the clock and the queue needs the generator and
  // ticks, and the tests unpack the members by position with a structured binding.
  test::TickClock clock{0};
  test::RecordingGenerator generator{clock};
  ReturnCountingTicks ticks;
  ToneQueue queue{generator, ticks};
  // Both notes wait when playback starts, so the queue is busy before tick 1 and a call to
  // waitWhileBusy goes to sleep.
  TwoNotes() {
    queue.queueToneEntry({soundingOrRest, 3, 440});
    queue.queueToneEntry({soundingOrRest, 3, 660});
    queue.startPlayback();
  }
};

// After a foreground wait has ended, the tick that would run the queue dry
// is declined with mayHold until the caller is back; ticks before it run.
TEST(ToneQueueHold, TheTickThatWouldRunDryWaitsForTheReleasedCaller) {
  struct Case {
    const char* name;
    std::function<void(ToneQueue&)> meanwhile;  // after the release, before the dry tick
    bool holds;                                 // the dry tick is still declined
    bool told;                                  // callerReturned was called
    std::vector<PitchSetting> then;             // what the ticks set from the dry tick on
  };
  const std::vector<Case> cases = {
      {"the caller has not come back", [](ToneQueue&) {}, true, false, {}},
      {"it queued its next note",
       [](ToneQueue& q) {
         q.queueToneEntry({soundingOrRest, 2, 880});
       },
       false,
       true,
       {880}},
      {"it stopped the tones", [](ToneQueue& q) { q.stopTones(); }, false, true, {}},
      {"the hold was given up", [](ToneQueue& q) { q.endHold(); }, false, false, {}},
      {"the generator was lost", [](ToneQueue& q) { q.setGeneratorAvailable(false); }, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoNotes rig;
    // References, not a structured binding: clang before 16 cannot capture
    // a structured binding in a lambda.
    auto& clock = rig.clock;
    auto& generator = rig.generator;
    auto& ticks = rig.ticks;
    auto& queue = rig.queue;
    std::thread caller([&] { queue.waitWhileBusy([] {}); });
    while (!queue.waitingForTick()) std::this_thread::yield();
    // The release comes in tick 3, the first note's last; 660 then sounds
    // in ticks 4 to 6, and tick 7 would run the queue dry.
    for (int t = 1; t <= 6; ++t) {
      ++clock;
      ASSERT_TRUE(queue.toneTick(true)) << "tick " << t;
    }
    caller.join();
    EXPECT_EQ(queue.releaseTick(), 3u);
    EXPECT_TRUE(queue.holdPending());
    c.meanwhile(queue);
    EXPECT_EQ(ticks.returns.load(), c.told ? 1 : 0);
    EXPECT_EQ(queue.holdPending(), c.holds);
    ++clock;
    const std::uint64_t before = queue.tickCount();
    const bool wasPlaying = queue.playing();
    const bool ran = queue.toneTick(true);
    EXPECT_EQ(ran, !c.holds);
    EXPECT_EQ(queue.tickCount(), before + (ran && wasPlaying ? 1 : 0));
    if (c.holds) {
      EXPECT_TRUE(queue.playing()) << "a held tick changes nothing";
      queue.toneTick();  // without mayHold: the queue runs dry as it always did
      EXPECT_FALSE(queue.playing());
    }
    std::vector<PitchSetting> set;
    for (const auto& e : generator.events()) {
      if (e.kind == GeneratorEvent::set && e.tick >= 7) set.push_back(e.pitch);
    }
    EXPECT_EQ(set, c.then);
  }
}

// A caller released in its tick that runs again only once the next note
// has begun (a busy machine) still returns: the tick decided. Its check,
// run on waking before the queue is looked at, stands in for the delay.
TEST(ToneQueueHold, AReleasedCallerThatRunsLateStillReturns) {
  TwoNotes rig;
  auto& clock = rig.clock;  // references, as above: clang 14 cannot capture a structured binding
  auto& ticks = rig.ticks;
  auto& queue = rig.queue;
  std::atomic<int> checks{0};
  std::atomic<bool> mayRun{false};
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    queue.waitWhileBusy([&] {
      if (++checks == 2) {
        while (!mayRun) std::this_thread::yield();
      }
    });
    returned = true;
  });
  while (!queue.waitingForTick()) std::this_thread::yield();
  for (int t = 1; t <= 3; ++t) {
    ++clock;
    ASSERT_TRUE(queue.toneTick(true));
  }
  ASSERT_TRUE(test::eventually([&] { return checks.load() == 2; })) << "released in tick 3";
  ++clock;
  ASSERT_TRUE(queue.toneTick(true));  // 660 begins
  ASSERT_TRUE(queue.toneBusy());
  mayRun = true;
  EXPECT_TRUE(test::eventually([&] { return returned.load(); }, std::chrono::seconds(2)))
      << "the caller waited for the next note too";
  while (!returned) {  // let a caller that went back to sleep go
    ++clock;
    queue.toneTick();
    std::this_thread::yield();
  }
  caller.join();
  EXPECT_EQ(queue.releaseTick(), 3u);
  EXPECT_EQ(ticks.returns.load(), 0) << "it never slept again";
  EXPECT_TRUE(queue.holdPending()) << "on its way back, with 660 playing";
}

TEST(ToneQueueHold, AWaitThatFindsTheQueueNotBusyArmsTheHoldToo) {
  QueueRig rig;
  rig.queue.queueToneEntry({soundingOrRest, 2, 440});
  rig.queue.waitWhileBusy([] {});
  EXPECT_FALSE(rig.queue.holdPending()) << "nothing plays: nothing to hold";
  rig.queue.startPlayback();
  // One waiting note is not busy, so this wait returns without sleeping, but with playback on it
  // arms the hold.
  rig.queue.waitWhileBusy([] {});
  EXPECT_TRUE(rig.queue.holdPending());
  // The hold does not stop the note itself: ticks 1 and 2 play its two ticks, and only the next
  // one would find nothing to take.
  EXPECT_TRUE(rig.queue.toneTick(true));
  EXPECT_TRUE(rig.queue.toneTick(true));
  EXPECT_FALSE(rig.queue.toneTick(true)) << "the third tick would run it dry";
  rig.queue.waitWhileBusy([] {});
  EXPECT_TRUE(rig.queue.holdPending()) << "a wait that does not sleep leaves the caller on its way";
}

}  // namespace
}  // namespace vorna
