// The tone generator lost while the flow of control sleeps on the ticks
// (the sound output broke, so no tick will come again): every such wait
// wakes and raises error 5 instead of sleeping for good.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/run_time_error.h"
#include "support/eventually.h"
#include "support/tone_test_fixtures.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::eventually;

// What a call ended with.
enum class Ended { stillAsleep, returned, errorFive, otherError };

const char* nameOf(Ended e) {
  switch (e) {
    case Ended::stillAsleep: return "still asleep";
    case Ended::returned: return "returned";
    case Ended::errorFive: return "error 5";
    case Ended::otherError: return "another error";
  }
  return "?";
}

struct Case {
  const char* name;
  std::function<void(test::QueueRig&)> prepare;
  std::function<void(test::QueueRig&, TonePlayer&)> call;
};

std::string quarterNotes(const char* mode, int count) {
  std::string s = mode;
  for (int i = 0; i < count; ++i) s += "C";
  return s;
}

TEST(GeneratorLoss, AWaitAsleepOnTheTicksRaisesErrorFive) {
  const std::vector<Case> cases = {
      {"foreground wait, two notes queued",
       [](test::QueueRig& rig) {
         rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 740});
         rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 740});
         rig.queue.startPlayback();
       },
       [](test::QueueRig& rig, TonePlayer&) { rig.queue.waitWhileBusy([] {}); }},
      {"back-pressure wait, 38 entries queued",
       [](test::QueueRig& rig) {
         for (int i = 0; i < 38; ++i) rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 3, 440});
         rig.queue.startPlayback();
       },
       [](test::QueueRig& rig, TonePlayer&) { rig.queue.waitForRoom(); }},
      {"player, foreground string of two notes", [](test::QueueRig&) {},
       [](test::QueueRig&, TonePlayer& player) { player.playTones(quarterNotes("MF", 2)); }},
      {"player, background string of 20 notes (40 entries)", [](test::QueueRig&) {},
       [](test::QueueRig&, TonePlayer& player) { player.playTones(quarterNotes("MB", 20)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::QueueRig rig;  // no tick is ever delivered
    TonePlayer player(rig.queue, [] {});
    c.prepare(rig);
    std::atomic<Ended> ended{Ended::stillAsleep};
    std::thread caller([&] {
      try {
        c.call(rig, player);
        ended = Ended::returned;
      } catch (const RuntimeError& error) {
        ended = error.number() == errorNumber::argumentRange ? Ended::errorFive : Ended::otherError;
      }
    });
    ASSERT_TRUE(eventually([&] { return rig.queue.waitingForTick(); })) << "the call never slept";
    // The audio thread's path when its output breaks.
    std::thread([&] { rig.queue.setGeneratorAvailable(false); }).join();
    const bool woke = eventually([&] { return ended.load() != Ended::stillAsleep; });
    if (!woke) rig.queue.silence();  // let the thread end, so the test can report
    caller.join();
    EXPECT_TRUE(woke) << "the loss did not wake the wait";
    EXPECT_STREQ(nameOf(ended.load()), nameOf(Ended::errorFive));
  }
}

}  // namespace
}  // namespace vorna
