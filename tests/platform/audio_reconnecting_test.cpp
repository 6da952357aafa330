// A device that breaks while playing and comes back, on virtual time: the
// writer's time goes on by the clock through the gap (what falls in it is
// dropped, not played late), the tries follow their schedule, and only a
// device that stays gone past the bound is a failure.

#include "platform/audio/audio_reconnecting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/reconnect_schedule.h"
#include "support/virtual_time.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using Clock = SteadyTime::Clock;

TEST(ReconnectSchedule, TriesAtOnceThenBackingOffUntilATryFailsPastTheBound) {
  const Clock::time_point t0{};
  ReconnectSchedule schedule(t0, 2s);
  // Each try fails 10 ms after it began.
  std::vector<Clock::duration> begun;
  for (Clock::time_point now = t0; !schedule.over() && now < t0 + 10s; now += 1ms) {
    if (!schedule.due(now)) continue;
    begun.push_back(now - t0);
    schedule.failed(now + 10ms);
  }
  const std::vector<Clock::duration> expected = {0ms, 110ms, 320ms, 730ms, 1240ms, 1750ms, 2260ms};
  EXPECT_EQ(begun, expected);
  EXPECT_TRUE(schedule.over());
  EXPECT_FALSE(schedule.due(t0 + 1h));
}

// A device on virtual time: it plays from its open at the sample rate and
// holds at most the buffer, so a write waits for room; it notes when each
// write's first frame is heard. It can break (a write held up for the
// stall limit, then failure() says so), and its opens fail until it is
// back, each costing a while (a stopped server does not answer at once).
class FakeDevice : public AudioOutput {
 public:
  struct Heard {
    std::int16_t period;  // the writer's period number (0: silence)
    std::size_t count;
    Clock::time_point at;
  };
  explicit FakeDevice(test::VirtualSteadyTime& time) : time_(time) {}

  std::string open(const AudioFormat& format) override {
    ++opens_;
    format_ = format;
    time_.advance(openCost);
    if (opens_ > 1 && (!backAt || time_.now() < *backAt)) return "the server is gone";
    failure_.clear();
    isOpen_ = true;
    heardUpTo_ = time_.now();
    return {};
  }
  void write(const std::int16_t* frames, std::size_t count) override {
    ASSERT_TRUE(isOpen_) << "a write to a closed device";
    if (!failure_.empty()) return;
    if (breakAt && time_.now() >= *breakAt) {
      breakAt.reset();
      if (holdFor) {
        // Paused, not broken: what it holds plays after the pause, and
        // this write after that.
        time_.advance(*holdFor);
        heardUpTo_ += *holdFor;
        heldPeriod = frames[0];
        if (duringHold) duringHold();
      } else {
        time_.advance(2s);  // its stall limit
        failure_ = "the server took no sound for 2 s";
        return;
      }
    }
    // Room for the write: wait until what it holds and the write fit.
    const Clock::time_point now = time_.now();
    const Clock::time_point start = std::max(heardUpTo_, now);
    const auto length = framesTime(count);
    const Clock::time_point full = start + length - framesTime(format_.bufferFrames);
    if (full > now) time_.sleepFor(full - now);
    heard.push_back({frames[0], count, start});
    heardUpTo_ = start + length;
  }
  std::uint64_t framesAhead() override {
    const auto left = heardUpTo_ - time_.now();
    return left > Clock::duration::zero()
               ? static_cast<std::uint64_t>(std::chrono::duration<double>(left).count() * format_.sampleRate)
               : 0;
  }
  // What is in hand and the server's latency after it.
  std::uint64_t delayFrames() override { return framesAhead() + latencyFrames; }
  std::string failure() const override { return failure_; }
  void close() override { isOpen_ = false; }
  std::uint64_t latencyFrames = 0;

  std::optional<Clock::time_point> breakAt;
  std::optional<Clock::time_point> backAt;  // none: never back
  // At breakAt it holds the writer up this long instead of breaking.
  std::optional<Clock::duration> holdFor;
  std::int16_t heldPeriod = -1;  // the write it held
  std::function<void()> duringHold;
  Clock::duration openCost{};
  std::vector<Heard> heard;
  int opens() const { return opens_; }

 private:
  Clock::duration framesTime(std::size_t frames) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / (format_.sampleRate * speed)));
  }

 public:
  double speed = 1.0;  // its clock against the system's

 private:
  test::VirtualSteadyTime& time_;
  AudioFormat format_;
  std::string failure_;
  bool isOpen_ = false;
  int opens_ = 0;
  Clock::time_point heardUpTo_{};
};

// What is heard is timed by the device's own delay, its latency after
// what it holds included, while it works.
TEST(ReconnectingAudioOutput, TellsTheDevicesOwnDelay) {
  test::VirtualSteadyTime time;
  const AudioFormat format;
  auto owned = std::make_unique<FakeDevice>(time);
  FakeDevice& device = *owned;
  device.latencyFrames = 2400;
  ReconnectingAudioOutput output(std::move(owned), 10s, time);
  ASSERT_EQ(output.open(format), "");
  const std::vector<std::int16_t> period(format.periodFrames);
  output.write(period.data(), period.size());
  EXPECT_EQ(output.delayFrames(), device.delayFrames());
  EXPECT_EQ(output.delayFrames(), output.framesAhead() + 2400);
}

TEST(ReconnectingAudioOutput, TheWritersTimeGoesOnThroughAGapAndTheSoundAfterItIsOnTime) {
  struct Case {
    const char* name;
    Clock::duration backAfter;  // since the break
    Clock::duration openCost;
    bool held;  // the device holds the writer up for backAfter, and does not break
  };
  const Case cases[] = {
      {"gone 3 s, every try refused at once", 3s, 0ms, false}, {"gone 5 s, every try held up 2 s", 5s, 2s, false},
      {"back before the first try", 0s, 0ms, false},           {"held up 3 s without a break", 3s, 0ms, true},
      {"held up 2.5 s without a break", 2500ms, 0ms, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::VirtualSteadyTime time;
    const AudioFormat format;
    auto owned = std::make_unique<FakeDevice>(time);
    FakeDevice& device = *owned;
    const Clock::time_point t0 = time.now();
    device.breakAt = t0 + 2s;
    device.backAt = *device.breakAt + c.backAfter;
    if (c.held) device.holdFor = c.backAfter;
    ReconnectingAudioOutput output(std::move(owned), 10s, time);
    ASSERT_EQ(output.open(format), "");
    device.openCost = c.openCost;
    // The audio thread's writes: period after period, numbered; time
    // passes only in the waits.
    std::vector<std::int16_t> period(format.periodFrames);
    std::int16_t number = 0;
    while (time.now() < t0 + 15s) {
      std::fill(period.begin(), period.end(), ++number);
      output.write(period.data(), period.size());
      ASSERT_EQ(output.failure(), "");
    }
    EXPECT_EQ(output.breaks(), c.held ? 0u : 1u);
    EXPECT_EQ(output.reopened(), c.held ? 0u : 1u);
    EXPECT_EQ(output.rides(), c.held ? 1u : 0u);
    EXPECT_FALSE(output.down());
    // The writer's time is the clock's: it is a buffer ahead of it, as
    // before the break.
    const double written = static_cast<double>(number) * format.periodFrames / format.sampleRate;
    EXPECT_NEAR(written - std::chrono::duration<double>(time.now() - t0).count(), 0.1, 0.026);
    // Every period heard is heard when it would have been without the
    // break: its place in the writer's sound after the first's.
    const auto heardAt = [&](const FakeDevice::Heard& h) {
      const double offset = static_cast<double>(format.periodFrames - h.count) / format.sampleRate;
      return std::chrono::duration<double>(h.at - t0).count() - offset -
             static_cast<double>(h.period - 1) * format.periodFrames / format.sampleRate;
    };
    ASSERT_FALSE(device.heard.empty());
    const double lag = heardAt(device.heard.front());
    std::size_t after = 0;  // periods heard after the gap
    for (const FakeDevice::Heard& h : device.heard) {
      if (h.period == 0) continue;  // the silence that stands for what was in hand
      // The write the device held when it paused comes out after the
      // pause: the one period written before it was known.
      if (h.period == device.heldPeriod) continue;
      const double at = std::chrono::duration<double>(h.at - t0).count();
      if (at > 2.0) ++after;
      // A hold is made up from the time the writes took, to a few frames.
      EXPECT_NEAR(heardAt(h), lag, c.held ? 2e-3 : 1e-4) << "period " << h.period << " heard at " << at << " s";
    }
    // Nothing of the gap is heard: what was handed over before the break
    // plays out (a buffer), and the next sound comes once it is back.
    const double breakAt = 2.0, backAt = std::chrono::duration<double>(*device.backAt - t0).count();
    for (const FakeDevice::Heard& h : device.heard) {
      if (h.period == device.heldPeriod) continue;
      const double at = std::chrono::duration<double>(h.at - t0).count();
      EXPECT_FALSE(at > breakAt + 0.1 + 1e-6 && at < backAt) << "heard in the gap at " << at << " s";
    }
    EXPECT_GT(after, 100u);
  }
}

TEST(ReconnectingAudioOutput, ADeviceGonePastTheBoundIsAFailureWithItsReasonAndPacingGoesOn) {
  test::VirtualSteadyTime time;
  const AudioFormat format;
  auto owned = std::make_unique<FakeDevice>(time);
  FakeDevice& device = *owned;
  const Clock::time_point t0 = time.now();
  device.breakAt = t0 + 1s;
  ReconnectingAudioOutput output(std::move(owned), 3s, time);
  ASSERT_EQ(output.open(format), "");
  std::vector<std::int16_t> period(format.periodFrames, 1);
  std::optional<Clock::time_point> failedAt;
  std::uint64_t frames = 0;
  while (time.now() < t0 + 10s) {
    output.write(period.data(), period.size());
    frames += period.size();
    if (!failedAt && !output.failure().empty()) failedAt = time.now();
  }
  ASSERT_TRUE(failedAt.has_value());
  EXPECT_EQ(output.failure(), "the server took no sound for 2 s; it was not back within 3 s");
  // It broke 2 s after the write began at 1 s; the last try began before
  // 3 s after that and failed.
  const double failed = std::chrono::duration<double>(*failedAt - t0).count();
  EXPECT_GE(failed, 6.0);
  EXPECT_LT(failed, 6.6);
  EXPECT_GT(device.opens(), 5);
  // Paced by the clock all along, a buffer ahead of it.
  EXPECT_NEAR(static_cast<double>(frames) / format.sampleRate - std::chrono::duration<double>(time.now() - t0).count(),
              0.1, 0.026);
  EXPECT_NEAR(static_cast<double>(output.framesAhead()), static_cast<double>(format.bufferFrames),
              static_cast<double>(format.periodFrames));
}

// The writer rests while the device is down (the tick stopped, nothing to
// sound): the writes after the rest come at a device's pace, not all at
// once to make up for the rest.
TEST(ReconnectingAudioOutput, ARestWhileDownIsNotMadeUpAfterwards) {
  test::VirtualSteadyTime time;
  const AudioFormat format;
  auto owned = std::make_unique<FakeDevice>(time);
  FakeDevice& device = *owned;
  const Clock::time_point t0 = time.now();
  device.breakAt = t0 + 1s;
  ReconnectingAudioOutput output(std::move(owned), 30s, time);
  ASSERT_EQ(output.open(format), "");
  std::vector<std::int16_t> period(format.periodFrames, 1);
  while (time.now() < t0 + 4s) output.write(period.data(), period.size());
  ASSERT_TRUE(output.down());
  output.pacing().pause();
  time.advance(5s);
  output.pacing().pausedFor(5 * format.sampleRate);
  const Clock::time_point woke = time.now();
  std::uint64_t frames = 0;
  while (time.now() < woke + 1s) {
    output.write(period.data(), period.size());
    frames += period.size();
  }
  // A second's sound and the buffer that a device full of silence had
  // room for at once: no more.
  EXPECT_NEAR(static_cast<double>(frames), format.sampleRate + 0.0, static_cast<double>(format.periodFrames));
  EXPECT_EQ(output.failure(), "");
}

// What is not a hold: a device whose clock is a little slow or fast, the
// program itself stopped and continued (its time is not made up, as
// without a retry), a writer that did not write for a while, a device that
// holds the writer for less than its stall limit (its sound plays late, whole).
TEST(ReconnectingAudioOutput, ADeviceClockOffTheSystemsAndAStoppedProgramAreNoHold) {
  struct Case {
    const char* name;
    double speed;
    bool programStopped;
    bool writerIdle;               // now and then 400 ms without a write (a hold for the caller)
    Clock::duration deviceHold{};  // once, without the program stopped (a sink waking from idle)
  };
  const Case cases[] = {
      {"a device 0.05 % slow", 0.9995, false, false},
      {"a device 0.05 % fast", 1.0005, false, false},
      {"the program stopped 3 s mid-write", 1.0, true, false},
      {"the writer idle 400 ms at times", 1.0, false, true},
      {"the device holding the writer 1.5 s once", 1.0, false, false, 1500ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::VirtualSteadyTime time;
    const AudioFormat format;
    auto owned = std::make_unique<FakeDevice>(time);
    FakeDevice& device = *owned;
    device.speed = c.speed;
    ReconnectingAudioOutput output(std::move(owned), 10s, time);
    if (c.programStopped) {
      // Stopped inside a write; the signal thread tells it once continued.
      device.breakAt = time.now() + 2s;
      device.holdFor = 3s;
      device.duringHold = [&output] { output.continued(); };
    }
    if (c.deviceHold > Clock::duration::zero()) {
      device.breakAt = time.now() + 2s;
      device.holdFor = c.deviceHold;
    }
    ASSERT_EQ(output.open(format), "");
    std::vector<std::int16_t> period(format.periodFrames, 1);
    std::uint64_t frames = 0;
    const Clock::time_point t0 = time.now();
    while (time.now() < t0 + 20min) {
      output.write(period.data(), period.size());
      frames += period.size();
      if (c.writerIdle && frames % (400 * period.size()) == 0) time.advance(400ms);
    }
    EXPECT_EQ(output.rides(), 0u);
    // Everything written was heard: nothing dropped.
    std::uint64_t heard = 0;
    for (const FakeDevice::Heard& h : device.heard) heard += h.count;
    EXPECT_EQ(heard, frames);
  }
}

}  // namespace
}  // namespace vorna
