#include "tone/sample_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/audio_analysis.h"
#include "support/fake_instrument.h"
#include "support/tone_change_recorder.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

constexpr int latency = SquareSynth::latencySamples;

// Renders in blocks of awkward sizes, so that block edges fall everywhere
// relative to the ticks.
std::vector<std::int16_t> renderBlocks(SampleClockDriver& driver, std::size_t frames) {
  std::vector<std::int16_t> out(frames);
  std::size_t done = 0;
  std::size_t block = 1;
  while (done < frames) {
    const std::size_t n = std::min(block, frames - done);
    driver.render(out.data() + done, n);
    done += n;
    block = block * 5 % 613 + 1;
  }
  return out;
}

TEST(SampleClockTicks, TickTStartsAtSampleFloorOfTTimesRateOver600) {
  for (unsigned rate : {48000u, 44100u, 22050u, 32000u, 96000u, 11025u}) {
    SCOPED_TRACE(rate);
    SampleClockDriver driver(rate);
    std::vector<std::uint64_t> seen;
    driver.connect([&] { seen.push_back(driver.samplePosition()); });
    driver.startTicks();
    renderBlocks(driver, static_cast<std::size_t>(rate) * 20);
    ASSERT_EQ(seen.size(), 20u * 600u);
    for (std::uint64_t t = 0; t < seen.size(); ++t) {
      // Integer arithmetic: t * rate / 600 rounded down.
      ASSERT_EQ(seen[t], t * rate / 600) << "tick " << t;
    }
  }
  // Hand-worked: at 44100 Hz a tick is 73.5 samples.
  SampleClockDriver driver(44100);
  EXPECT_EQ(driver.tickSample(1), 73u);
  EXPECT_EQ(driver.tickSample(2), 147u);
  EXPECT_EQ(driver.tickSample(3), 220u);
  EXPECT_EQ(driver.tickSample(600), 44100u);
  EXPECT_EQ(SampleClockDriver(48000).tickSample(262), 20960u);
}

TEST(SampleClockTicks, RunOnlyBetweenStartAndStop) {
  SampleClockDriver driver(48000);
  std::vector<std::uint64_t> seen;
  driver.connect([&] {
    seen.push_back(driver.samplePosition());
    if (seen.size() == 3) driver.stopTicks();  // stopping from inside the tick
  });
  renderBlocks(driver, 1000);
  EXPECT_TRUE(seen.empty());
  driver.startTicks();
  renderBlocks(driver, 1000);
  // The first tick comes at the next tick sample, at most one period later.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], 1040u);
  EXPECT_EQ(seen[2], 1200u);
  EXPECT_FALSE(driver.ticking());
}

struct QueueRig {
  explicit QueueRig(unsigned rate) : driver(rate), recorder(driver), queue(recorder, driver) { driver.connect(queue); }
  SampleClockDriver driver;
  test::ToneChangeRecorder recorder;
  ToneQueue queue;
};

TEST(SampleClockDurations, EntriesLastExactlyTheirTicksInSamples) {
  // A question's note: 262 ticks sounding, 37 ticks gap, then the next note.
  for (unsigned rate : {48000u, 44100u}) {
    SCOPED_TRACE(rate);
    QueueRig rig(rate);
    renderBlocks(rig.driver, 333);
    ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 740}));
    ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::gap, 37, silentPitch}));
    ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 1976}));
    rig.queue.startPlayback();
    const auto out = renderBlocks(rig.driver, rate * 2);
    ASSERT_EQ(rig.recorder.changes.size(), 3u);
    const std::uint64_t t0 = (333 * 600 + rate - 1) / rate;  // first tick sample at or after 333
    const std::uint64_t s0 = rig.driver.tickSample(t0);
    EXPECT_EQ(rig.recorder.changes[0], std::make_pair(s0, PitchSetting{740}));
    EXPECT_EQ(rig.recorder.changes[1], std::make_pair(rig.driver.tickSample(t0 + 262), silentPitch));
    EXPECT_EQ(rig.recorder.changes[2], std::make_pair(rig.driver.tickSample(t0 + 299), PitchSetting{1976}));
    if (rate == 48000) {
      EXPECT_EQ(rig.recorder.changes[1].first - s0, 20960u);
      EXPECT_EQ(rig.recorder.changes[2].first - rig.recorder.changes[1].first, 2960u);
    }
    EXPECT_FALSE(rig.queue.playing());

    // What leaves the driver: output sample i holds the wave at i - latency.
    // The note's start and stop are steps centred on their tick samples.
    const double level = SquareSynth::defaultLevel;
    const std::uint64_t base = 333;  // out[0] is sample 333
    const double onset = test::firstCrossing(out.data(), s0 - base, s0 - base + 2 * latency, level / 2);
    EXPECT_NEAR(onset + base, static_cast<double>(s0 + latency), 0.1);
    const std::uint64_t s1 = rig.recorder.changes[1].first;
    const double cycles = static_cast<double>(s1 - s0) * 740.0 / rate;
    const double before = cycles - std::floor(cycles) < 0.5 ? level : -level;
    const double offset = test::firstCrossing(out.data(), s1 - base + latency - 3, s1 - base + latency + 3, before / 2);
    EXPECT_NEAR(offset + base, static_cast<double>(s1 + latency), 0.1);
    // In the gap, once the stop has faded: exactly 0 up to the next onset.
    const std::uint64_t s2 = rig.recorder.changes[2].first;
    for (std::uint64_t i = s1 + 2 * latency + 1; i <= s2; ++i) ASSERT_EQ(out[i - base], 0) << "sample " << i;
    // The notes' pitches, away from their edges.
    const std::size_t a = s0 - base + 2 * latency;
    const std::size_t b = s1 - base;
    EXPECT_LT(std::abs(test::centsBetween(test::fittedFrequency(out.data() + a, b - a, rate), 740.0)), 0.01);
    const std::size_t c = s2 - base + 2 * latency;
    const std::size_t d = rig.driver.tickSample(t0 + 561) - base;
    EXPECT_LT(std::abs(test::centsBetween(test::fittedFrequency(out.data() + c, d - c, rate), 1976.0)), 0.01);
    // After the last note and its fade: silence, and no sample clipped.
    for (std::size_t i = d + 2 * latency + 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "sample " << i + base;
    for (const auto s : out) ASSERT_LT(std::abs(static_cast<int>(s)), 32767);
  }
}

TEST(SampleClockDurations, TheNextEntryFollowsInTheSameSample) {
  QueueRig rig(48000);
  ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 740}));
  ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 1976}));
  rig.queue.startPlayback();
  const auto out = renderBlocks(rig.driver, 48000);
  ASSERT_EQ(rig.recorder.changes.size(), 2u);
  EXPECT_EQ(rig.recorder.changes[0].first, 0u);
  EXPECT_EQ(rig.recorder.changes[1].first, 20960u);
  // The wave runs straight on: no sample of the join drops towards zero.
  for (std::size_t i = 20960 + latency - 40; i < 20960 + latency + 40; ++i) {
    ASSERT_GT(std::abs(static_cast<int>(out[i])), 0) << "sample " << i;
  }
}

TEST(SampleClockControl, ChangesFromOutsideTheTickActAtTheNextTickSample) {
  SampleClockDriver driver(48000);
  renderBlocks(driver, 100);
  // A toneOff stored before the ticks start never silences what the first
  // tick then sets.
  driver.toneOff();
  driver.connect([&] {
    driver.setTone(880);
    driver.stopTicks();
  });
  driver.startTicks();
  auto out = renderBlocks(driver, 4000);
  EXPECT_NE(out[3000], 0);
  EXPECT_FALSE(driver.quiet());
  // toneOff from the program's side: silent from the next tick sample on.
  driver.toneOff();
  out = renderBlocks(driver, 2000);  // samples 4100..6099; next tick at 4160
  const double onsetOfStop = 4160 + latency;
  for (std::size_t i = 4160 + 2 * latency + 1 - 4100; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
  EXPECT_NE(out[static_cast<std::size_t>(onsetOfStop) - 4100 - 10], 0);
  EXPECT_TRUE(driver.quiet());
}

// The timbre of the first note started after a mark, for the history: none
// before a note starts, the one it started in (in mix, the one drawn,
// never the last note's) and not a later note's.
TEST(SampleClockMark, TheMarkedNoteNamesTheTimbreItStartedIn) {
  for (const Timbre timbre : {Timbre::square, Timbre::sine, Timbre::piano, Timbre::mix}) {
    SCOPED_TRACE(std::string(timbreName(timbre)));
    SampleClockDriver driver(48000);
    driver.setTimbre(timbre, 7);
    PitchSetting next = 0;
    driver.connect([&] {
      if (next != 0) driver.setTone(std::exchange(next, PitchSetting{0}));
    });
    driver.startTicks();
    const auto play = [&](PitchSetting pitch) {
      next = pitch;
      renderBlocks(driver, 2000);
    };
    EXPECT_EQ(driver.markedNoteTimbre(), std::nullopt) << "no mark";
    play(330);
    driver.markNextNote();
    renderBlocks(driver, 2000);
    EXPECT_EQ(driver.markedNoteTimbre(), std::nullopt) << "a note that started before the mark";
    play(440);
    const std::optional<Timbre> first = driver.markedNoteTimbre();
    ASSERT_TRUE(first.has_value());
    play(550);
    EXPECT_EQ(driver.markedNoteTimbre(), first) << "a later note leaves it";
    driver.markNextNote();
    EXPECT_EQ(driver.markedNoteTimbre(), std::nullopt);
    play(660);
    const std::optional<Timbre> second = driver.markedNoteTimbre();
    ASSERT_TRUE(second.has_value());
    if (timbre == Timbre::mix) {
      std::vector<Timbre> drawn{*second};
      for (int n = 0; n < 8; ++n) {
        driver.markNextNote();
        play(static_cast<PitchSetting>(440 + 110 * (n % 2)));
        drawn.push_back(driver.markedNoteTimbre().value_or(Timbre::mix));
      }
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NE(drawn[i], Timbre::mix) << i;
        if (i > 0) {
          EXPECT_NE(drawn[i], drawn[i - 1]) << "mix draws another timbre for each note: " << i;
        }
      }
    } else {
      EXPECT_EQ(*first, timbre);
      EXPECT_EQ(*second, timbre);
    }
    EXPECT_EQ(driver.markedNoteName(), timbreName(*second));
  }
}

// An instrument offered from another thread joins mix from a note after
// the offer; one offered where there is an instrument already (gm's) is
// never taken.
TEST(SampleClockOffer, AnOfferedInstrumentJoinsMixButNeverReplacesOne) {
  for (const Timbre timbre : {Timbre::mix, Timbre::gm}) {
    SCOPED_TRACE(std::string(timbreName(timbre)));
    test::FakeInstrument own({41});
    test::FakeInstrument offered({5, 74});
    SampleClockDriver driver(48000);
    driver.setTimbre(timbre, 5);
    if (timbre == Timbre::gm) driver.setInstrument(&own);
    PitchSetting next = 0;
    driver.connect([&] {
      if (next != 0) driver.setTone(std::exchange(next, PitchSetting{0}));
    });
    driver.startTicks();
    const auto playNotes = [&](int count) {
      for (int n = 0; n < count; ++n) {
        next = static_cast<PitchSetting>(440 + 110 * (n % 2));
        renderBlocks(driver, 2000);
      }
    };
    playNotes(10);
    EXPECT_TRUE(offered.played.empty());
    std::thread offering([&] { driver.offerInstrument(&offered); });
    offering.join();
    playNotes(40);
    if (timbre == Timbre::mix) {
      EXPECT_FALSE(offered.played.empty());
    } else {
      EXPECT_TRUE(offered.played.empty());
      EXPECT_EQ(own.played.size(), 50u);
    }
  }
}

// With an instrument, the marked note's name is the program it was played
// in: gm's one program, or under mix the one drawn.
TEST(SampleClockMark, TheMarkedNoteNamesTheProgramItWasPlayedIn) {
  for (const Timbre timbre : {Timbre::gm, Timbre::mix}) {
    SCOPED_TRACE(std::string(timbreName(timbre)));
    test::FakeInstrument gm({timbre == Timbre::gm ? 41 : 5, 74});
    SampleClockDriver driver(48000);
    driver.setTimbre(timbre, 11);
    driver.setInstrument(&gm);
    PitchSetting next = 0;
    driver.connect([&] {
      if (next != 0) driver.setTone(std::exchange(next, PitchSetting{0}));
    });
    driver.startTicks();
    EXPECT_EQ(driver.markedNoteName(), "");
    std::set<std::string> names;
    for (int n = 0; n < 40; ++n) {
      driver.markNextNote();
      EXPECT_EQ(driver.markedNoteName(), "") << "its note has not started";
      const std::size_t played = gm.played.size();
      next = static_cast<PitchSetting>(440 + 110 * (n % 2));
      renderBlocks(driver, 2000);
      const std::string name = driver.markedNoteName();
      names.insert(name);
      if (gm.played.size() > played) {
        EXPECT_EQ(name, "gm:" + std::to_string(gm.played.back())) << n;
      } else {
        EXPECT_EQ(name, timbreName(driver.markedNoteTimbre().value_or(Timbre::gm))) << n;
      }
    }
    if (timbre == Timbre::gm) {
      EXPECT_EQ(names, std::set<std::string>{"gm:41"});
    } else {
      EXPECT_TRUE(names.count("gm:5") == 1 && names.count("gm:74") == 1 && names.count("sine") == 1);
    }
  }
}

// Held for a caller on its way back, the driver renders up to the tick that
// would run the queue dry and no further; what it renders once the caller
// is back is what it would have rendered had the caller never been late.
TEST(SampleClockHold, RendersUpToTheDryTickAndOnFromThereWhenTheCallerIsBack) {
  struct Case {
    const char* name;
    bool callerBack;  // else the hold is given up
  };
  for (const Case c : {Case{"the caller comes back", true}, Case{"the hold is given up", false}}) {
    SCOPED_TRACE(c.name);
    QueueRig rig(48000);
    int wakes = 0;
    rig.driver.setWake([&] { ++wakes; });
    ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 740}));
    ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::gap, 37, silentPitch}));
    rig.queue.startPlayback();
    rig.queue.waitWhileBusy([] {});  // returns at once: the caller goes on
    std::vector<std::int16_t> out(240);
    std::uint64_t rendered = 0;
    while (!rig.driver.held() && rendered < 48000) rendered += rig.driver.renderUntilHold(out.data(), out.size());
    ASSERT_TRUE(rig.driver.held());
    EXPECT_EQ(rendered, rig.driver.tickSample(299)) << "the tick after the gap";
    EXPECT_EQ(rig.driver.renderUntilHold(out.data(), out.size()), 0u) << "still held";
    EXPECT_TRUE(rig.queue.playing());
    if (c.callerBack) {
      ASSERT_TRUE(rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 262, 1976}));
      EXPECT_EQ(wakes, 2) << "startPlayback's and the caller's return";
    } else {
      rig.driver.releaseHold();
    }
    for (int i = 0; i < 200; ++i) rig.driver.renderUntilHold(out.data(), out.size());
    EXPECT_FALSE(rig.driver.held());
    if (c.callerBack) {
      ASSERT_EQ(rig.recorder.changes.size(), 3u);
      EXPECT_EQ(rig.recorder.changes[2], std::make_pair(rig.driver.tickSample(299), PitchSetting{1976}));
    } else {
      EXPECT_EQ(rig.recorder.changes.size(), 2u);
      EXPECT_FALSE(rig.queue.playing()) << "ran dry";
    }
  }
}

// The program's thread stops and restarts playback while the audio thread
// ticks; neither may wait for the other.
TEST(SampleClockControl, StoppingFromTheProgramThreadNeverBlocksTheTick) {
  QueueRig rig(48000);
  std::atomic<std::uint64_t> ticks{0};
  rig.driver.connect([&] {
    rig.queue.toneTick();
    ++ticks;
  });
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<std::int16_t> block(240);
    while (!done.load()) rig.driver.render(block.data(), block.size());
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int rounds = 0;
  for (; rounds < 2000 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    // Counted before the start: one block renders three ticks, enough to
    // take the entry, play it and stop, all before this thread looks again.
    const std::uint64_t seen = ticks.load();
    rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 2, static_cast<PitchSetting>(200 + rounds % 3000)});
    rig.queue.startPlayback();
    // Every other round lets a tick run first, so stops land both before
    // and during the tick's taking of the entry.
    while (rounds % 2 == 0 && ticks.load() == seen && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    rig.queue.stopTones();
  }
  done = true;
  audio.join();
  EXPECT_EQ(rounds, 2000);
  EXPECT_FALSE(rig.queue.playing());
}

}  // namespace
}  // namespace vorna
