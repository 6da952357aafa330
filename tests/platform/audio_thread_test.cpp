#include "platform/audio/audio_thread.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_pacer.h"
#include "platform/audio/audio_path.h"
#include "support/audio_analysis.h"
#include "support/tone_change_recorder.h"
#include "support/virtual_time.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::VirtualSteadyTime;

// Virtual time for the audio thread and one caller thread. It moves only in
// the audio thread's sleeps and polls, and only while the caller is idle:
// asleep in a wait on the ticks, parked in callerSleep, or done. A parked
// caller is let go when time reaches its due point, and the audio thread
// goes on once the caller is idle again; so the two threads interleave the
// same way in every run, and the sound is the same to the sample.
class SteppedTime final : public SteadyTime {
 public:
  explicit SteppedTime(std::function<bool()> callerIdle) : callerIdle_(std::move(callerIdle)) {}

  Clock::time_point now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleepFor(Clock::duration duration) override { advance({}, now() + duration); }
  int pollFor(std::span<pollfd> fds, std::optional<Clock::duration> limit) override {
    return advance(fds, limit ? std::optional(now() + *limit) : std::nullopt);
  }

  // The caller's thread: returns once time has moved on by duration.
  void callerSleep(Clock::duration duration) {
    std::unique_lock lock(mutex_);
    due_ = now_ + duration;
    parked_ = true;
    changed_.wait(lock, [&] { return !parked_; });
  }
  void callerDone() {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  double seconds() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration<double>(now_.time_since_epoch()).count();
  }

 private:
  void awaitIdle(std::unique_lock<std::mutex>& lock) {
    while (!parked_ && !done_) {
      lock.unlock();
      const bool idle = callerIdle_();  // takes the queue's lock: not under ours
      if (!idle) std::this_thread::yield();
      lock.lock();
      if (idle) return;
    }
  }
  int advance(std::span<pollfd> fds, std::optional<Clock::time_point> until) {
    std::unique_lock lock(mutex_);
    for (;;) {
      awaitIdle(lock);
      if (!fds.empty()) {
        const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0);
        if (ready != 0) return ready;
      }
      if (parked_ && (!until || due_ <= *until)) {
        now_ = std::max(now_, due_);
        parked_ = false;
        changed_.notify_all();
        continue;
      }
      if (until) {
        now_ = std::max(now_, *until);
        return 0;
      }
      // Nothing is due and the caller is idle: only a ring from outside
      // (stop) can end this.
      lock.unlock();
      const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), -1);
      lock.lock();
      if (ready != 0) return ready;
    }
  }

  std::function<bool()> callerIdle_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Clock::time_point now_{};
  Clock::time_point due_{};
  bool parked_ = false;
  bool done_ = false;
};

// Keeps everything it is handed, paced like a device.
class CapturingOutput : public AudioOutput, public AudioPacing {
 public:
  explicit CapturingOutput(SteadyTime& time) : pacer_(time) {}
  std::string openError;
  std::string open(const AudioFormat& format) override {
    if (!openError.empty()) return openError;
    pacer_.start(format.sampleRate, format.bufferFrames);
    opened = true;
    return {};
  }
  void write(const std::int16_t* frames, std::size_t count) override {
    {
      std::lock_guard lock(mutex);
      samples.insert(samples.end(), frames, frames + count);
    }
    pacer_.wrote(count);
  }
  std::uint64_t framesAhead() override { return pacer_.framesAhead(); }
  void close() override { closed = true; }
  AudioPacing& pacing() override { return *this; }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return samples.size();
  }
  std::mutex mutex;
  std::vector<std::int16_t> samples;
  std::atomic<bool> opened{false};
  std::atomic<bool> closed{false};

 protected:
  AudioPacer pacer_;
};

// The whole stream as a file keeps it, the silence of pauses included:
// sample i plays i / rate seconds after the open.
class StreamOutput : public CapturingOutput {
 public:
  using CapturingOutput::CapturingOutput;
  void pausedFor(std::uint64_t frames) override {
    {
      std::lock_guard lock(mutex);
      samples.insert(samples.end(), frames, 0);
    }
    pacer_.resume();
  }
  bool keepsSilence() const override { return true; }
};

// Waits (for real, without sleeping) until done() holds; false after a
// generous limit.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

constexpr double rate = 48000.0;
constexpr std::size_t tickFrames = 80;
constexpr std::size_t notePeriod = 299 * tickFrames;  // a quarter note and its gap
constexpr int latency = SquareSynth::latencySamples;

// Where each note of a stream begins: the centre of its first edge, to a
// fraction of a sample, less the synth's fixed latency.
std::vector<double> onsets(const std::vector<std::int16_t>& samples) {
  std::vector<double> found;
  for (const test::SoundStretch& s : test::soundStretches(samples)) {
    const std::size_t from = s.start > 2 * latency ? s.start - 2 * latency : 0;
    const double at = test::firstCrossing(samples.data(), from, s.start + 2 * latency, SquareSynth::defaultLevel / 2);
    found.push_back(at - latency);
  }
  return found;
}

// The tone path as the program has it, on stepped time, with the quiz's
// caller on a thread of its own.
struct SteppedRig {
  SteppedRig() : queue(driver, driver), player(queue, [] {}), output(time), thread(driver, output, {}, time) {
    driver.connect(queue);
  }
  // Runs caller on its thread from a paused audio thread at time 0; it ends
  // with a second of sound or silence. Returns the stream.
  std::vector<std::int16_t> run(const std::function<void()>& caller) {
    EXPECT_TRUE(thread.start().available);
    EXPECT_TRUE(eventually([&] { return thread.pauses() > 0; })) << "never paused";
    std::thread callerThread([&] {
      caller();
      time.callerSleep(1s);
      time.callerDone();
    });
    callerThread.join();
    thread.stop();
    return output.samples;
  }
  // The caller's thread: comes back at t seconds.
  void until(double t) {
    const double left = t - time.seconds();
    ASSERT_GE(left, 0.0);
    time.callerSleep(std::chrono::duration_cast<SteadyTime::Clock::duration>(std::chrono::duration<double>(left)));
  }
  SteppedTime time{[this] { return queue.waitingForTick(); }};
  SampleClockDriver driver;
  ToneQueue queue;
  TonePlayer player;
  StreamOutput output;
  AudioThread thread;
};

// The quiz's interference notes: foreground calls one after another. A
// caller that comes back late, but while the output still has the sound
// before the dry tick in hand, finds its note on the tick grid, 299 ticks
// after the one before; one later than that starts when it comes, a
// buffer after the call as every note from silence, and nothing is lost or
// doubled.
TEST(AudioThreadHold, ALateCallerKeepsTheGridWithinTheLookAheadAndStartsWhenItComesAfter) {
  const AudioFormat format;
  const double buffer = static_cast<double>(format.bufferFrames) / rate;  // the latency of a note from silence
  const double lookAhead = buffer - static_cast<double>(format.periodFrames) / rate;  // what a hold may use
  const double aheadMs = lookAhead * 1000.0;
  struct Case {
    const char* name;
    int quick;      // calls made at once (the first from silence, the others released by the tick)
    double lateMs;  // how much later than the grid allows without a hold the next call comes
    bool onGrid;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"on time",                                1, -200.0,             true},
      {"late, just after the grid's time",       1,    0.5,             true},
      {"late by a third of the look-ahead",      1,    aheadMs / 3,     true},
      {"late by nearly the look-ahead",          1,    aheadMs - 1.0,   true},
      {"late by more than the look-ahead",       1,    aheadMs + 1.0,   false},
      {"late by 25 ms more than the look-ahead", 1,    aheadMs + 25.0,  false},
      {"late by 300 ms",                         1,  300.0,             false},
      {"released by the tick, late 2/3 of it",   2,    aheadMs * 2 / 3, true},
      {"released by the tick, late twice it",    2,    aheadMs * 2,     false},
  };
  // clang-format on
  const char* notes[] = {"mfL4O 3A", "mfL4O 5C", "mfL4O 2E", "mfL4O 4G"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteppedRig rig;
    // The grid's time for the next call: its note would start a buffer
    // after the call, on the tick after the notes before it.
    const double gridTime = c.quick * notePeriod / rate;
    const double callAt = gridTime + c.lateMs / 1000.0;
    const auto stream = rig.run([&] {
      for (int i = 0; i < c.quick; ++i) rig.player.playTones(notes[i]);
      rig.until(callAt);
      rig.player.playTones(notes[c.quick]);
    });
    const std::vector<double> at = onsets(stream);
    ASSERT_EQ(at.size(), static_cast<std::size_t>(c.quick + 1)) << "every note once";
    EXPECT_NEAR(at[0], buffer * rate, 0.1) << "the first note from silence";
    for (int i = 1; i < c.quick; ++i) EXPECT_NEAR(at[i] - at[i - 1], notePeriod, 0.1);
    const double last = at.back() - at[at.size() - 2];
    if (c.onGrid) {
      EXPECT_NEAR(last, notePeriod, 0.1) << "299 ticks apart";
    } else {
      const double target = std::floor(callAt * rate) + buffer * rate;
      EXPECT_GE(at.back(), target - 1.0) << "a buffer after the call";
      EXPECT_LT(at.back(), target + tickFrames) << "within a tick of it";
    }
    for (const test::SoundStretch& s : test::soundStretches(stream)) {
      EXPECT_NEAR(static_cast<double>(s.length), 262.0 * tickFrames, 2.0 * latency) << "a whole sounding part";
    }
    // The last note's end gives its hold up too: nobody comes back then.
    EXPECT_EQ(rig.thread.holdsGivenUp(), c.lateMs > lookAhead * 1000.0 ? 2u : 1u);
  }
}

// An output whose count of frames in hand stands still (a stream that has
// not started, say): the hold still ends once the sound in hand when it
// began has had its time, and a caller 300 ms late is not waited for.
TEST(AudioThreadHold, AHoldEndsInTimeAlsoWhenTheOutputsCountStandsStill) {
  class StuckCount : public StreamOutput {
   public:
    using StreamOutput::StreamOutput;
    std::uint64_t framesAhead() override { return AudioFormat{}.bufferFrames; }
  };
  SampleClockDriver driver;
  ToneQueue queue(driver, driver);
  driver.connect(queue);
  TonePlayer player(queue, [] {});
  SteppedTime time([&] { return queue.waitingForTick(); });
  StuckCount output(time);
  AudioThread thread(driver, output, {}, time);
  ASSERT_TRUE(thread.start().available);
  ASSERT_TRUE(eventually([&] { return thread.pauses() > 0; }));
  std::thread caller([&] {
    player.playTones("mfL4O 3A");
    time.callerSleep(std::chrono::duration_cast<SteadyTime::Clock::duration>(
        std::chrono::duration<double>(notePeriod / rate + 0.3)));
    player.playTones("mfL4O 5C");
    time.callerSleep(1s);
    time.callerDone();
  });
  caller.join();
  thread.stop();
  const std::vector<double> at = onsets(output.samples);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_GT(at[1] - at[0], notePeriod + 100.0 * tickFrames) << "the hold waited for the caller";
  EXPECT_EQ(thread.holdsGivenUp(), 2u);
}

// A note started from silence sounds a buffer after the call, within a
// tick, wherever the call falls against the output's periods, also after a
// long pause whose silence was reported on the way.
TEST(AudioThreadHold, ANoteFromSilenceBeginsWithinATickOfTheCall) {
  const AudioFormat format;
  for (const double callAt : {0.0, 0.0003, 0.0025, 0.00499, 0.0071, 0.7, 1.2345, 3.0001}) {
    SCOPED_TRACE(callAt);
    SteppedRig rig;
    const auto stream = rig.run([&] {
      rig.until(callAt);
      rig.player.playTones("mfL8O 4A");
    });
    const std::vector<double> at = onsets(stream);
    ASSERT_EQ(at.size(), 1u);
    const double target = std::floor(callAt * rate) + static_cast<double>(format.bufferFrames);
    EXPECT_GE(at[0], target - 1.0);
    EXPECT_LT(at[0], target + tickFrames);
  }
}

TEST(AudioThread, StoppingMidNoteFadesToExactSilenceAndCloses) {
  VirtualSteadyTime time;
  CapturingOutput output(time);
  AudioPath path(output, {}, time);
  auto [driver, queue, player, thread] = path.parts();
  ASSERT_TRUE(thread.start().available);
  queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 600, 1047});  // a second: still sounding at the stop
  queue.startPlayback();
  ASSERT_TRUE(eventually([&] { return output.size() > 7200; }));  // 150 ms of sound
  queue.stopTones();
  thread.stop();
  EXPECT_FALSE(thread.running());
  EXPECT_TRUE(output.closed);
  const auto& s = output.samples;
  ASSERT_GT(s.size(), 4800u);
  // The note was cut by a band-limited step, not by the end of the data:
  // the last samples are exact silence.
  std::size_t last = s.size();
  while (last > 0 && s[last - 1] == 0) --last;
  ASSERT_LT(last, s.size());
  EXPECT_GE(s.size() - last, 100u);
  std::size_t first = 0;
  while (first < s.size() && s[first] == 0) ++first;
  ASSERT_GT(last, first + 2000);
  EXPECT_LT(
      std::abs(test::centsBetween(test::fittedFrequency(s.data() + first + 100, last - first - 200, 48000.0), 1047.0)),
      0.01);
}

// The audio thread renders several ticks at a time, ahead of the clock;
// foreground calls from the program's thread must still see every tick, so
// that notes handed over one after another follow at 262 + 37 ticks from
// start to start without the queue running dry between them.
TEST(AudioThread, ForegroundNotesFollowEachOtherWithoutALostTick) {
  SampleClockDriver driver;
  test::ToneChangeRecorder recorder(driver);
  ToneQueue queue(recorder, driver);
  driver.connect(queue);
  TonePlayer player(queue, [] {});
  SteppedTime time([&] { return queue.waitingForTick(); });
  StreamOutput output(time);
  AudioThread thread(driver, output, {}, time);
  ASSERT_TRUE(thread.start().available);
  std::thread caller([&] {
    for (const char* note : {"mfL4O 3A", "mfL4O 5C", "mfL4O 1B", "mfL4O 4F#"}) player.playTones(note);
    time.callerSleep(3s);
    time.callerDone();
  });
  caller.join();
  thread.stop();
  // Sounding parts and gaps alternate: 880, 0, 2093, 0, 247, 0, 1480, 0.
  const auto& starts = recorder.changes;
  ASSERT_EQ(starts.size(), 8u);
  const PitchSetting pitches[] = {880, 0, 2093, 0, 247, 0, 1480, 0};
  for (std::size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(starts[i].second, pitches[i]);
    EXPECT_EQ(starts[i].first - starts[0].first, (i / 2) * 299 * 80 + (i % 2) * 262 * 80);
  }
}

// Counts what the thread does with it, keeps every frame, paced like a
// device.
class CountingOutput : public CapturingOutput {
 public:
  using CapturingOutput::CapturingOutput;
  void write(const std::int16_t* frames, std::size_t count) override {
    ++writes;
    CapturingOutput::write(frames, count);
  }
  void pause() override { ++pauses; }
  void pausedFor(std::uint64_t) override {
    ++reports;
    pacer_.resume();
  }
  std::atomic<int> writes{0};
  std::atomic<int> pauses{0};
  std::atomic<int> reports{0};
};

// With the tick stopped and nothing sounding the thread sleeps instead of
// handing over period after period of silence; a note started afterwards
// comes out sample for sample as from a driver rendered without pauses.
TEST(AudioThread, SleepsWhileNothingSoundsAndWakesForTheNextNote) {
  SampleClockDriver driver;
  ToneQueue queue(driver, driver);
  driver.connect(queue);
  SteppedTime time([&] { return queue.waitingForTick(); });
  CountingOutput output(time);
  AudioThread thread(driver, output, {}, time);
  ASSERT_TRUE(thread.start().available);
  ASSERT_TRUE(eventually([&] { return output.pauses.load() > 0; })) << "never paused";
  int writesBefore = 0;
  int reportsAsleep = 0;
  int pausesAsleep = 0;
  std::thread caller([&] {
    writesBefore = output.writes.load();
    time.callerSleep(300ms);
    EXPECT_EQ(output.writes.load(), writesBefore) << "writes while nothing sounds";
    reportsAsleep = output.reports.load();
    pausesAsleep = output.pauses.load();
    queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 60, 880});  // 0.1 s
    queue.startPlayback();
    time.callerSleep(1s);
    time.callerDone();
  });
  caller.join();
  EXPECT_EQ(reportsAsleep, 0) << "woke while nothing sounds";
  EXPECT_EQ(pausesAsleep, 1);
  EXPECT_EQ(output.pauses.load(), 2) << "paused again after the note";
  EXPECT_EQ(output.reports.load(), 1) << "the sleep before the note is told once, on waking";
  thread.stop();

  // The same note from a driver rendered straight through.
  SampleClockDriver plain;
  ToneQueue plainQueue(plain, plain);
  plain.connect(plainQueue);
  std::vector<std::int16_t> expected(240 * 10);
  plain.render(expected.data(), expected.size());
  plainQueue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 60, 880});
  plainQueue.startPlayback();
  expected.resize(expected.size() + 48000 / 5);
  plain.render(expected.data() + 2400, expected.size() - 2400);

  auto sounding = [](const std::vector<std::int16_t>& s) {
    std::size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    std::size_t last = s.size();
    while (last > first && s[last - 1] == 0) --last;
    return std::vector<std::int16_t>(s.begin() + static_cast<std::ptrdiff_t>(first),
                                     s.begin() + static_cast<std::ptrdiff_t>(last));
  };
  const std::vector<std::int16_t> want = sounding(expected);
  const std::vector<std::int16_t> got = sounding(output.samples);
  // 60 ticks of 80 samples, and the edges' band-limited tails.
  ASSERT_GT(want.size(), 4800u);
  ASSERT_LT(want.size(), 4800u + 200u);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "the note's samples differ";
}

// Stop ends a sleep at once, and the output is still closed.
TEST(AudioThread, StopWakesASleepingThread) {
  VirtualSteadyTime time;
  CountingOutput output(time);
  AudioPath path(output, {}, time);
  auto [driver, queue, player, thread] = path.parts();
  ASSERT_TRUE(thread.start().available);
  ASSERT_TRUE(eventually([&] { return output.pauses.load() > 0; }));
  auto stopped = std::async(std::launch::async, [&] { thread.stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "stop left the thread asleep";
  stopped.wait();
  EXPECT_TRUE(output.closed);
}

TEST(AudioThread, AnOutputThatCannotOpenLeavesTheProgramWithoutSound) {
  VirtualSteadyTime time;
  CapturingOutput output(time);
  AudioPath path(output, {}, time);
  auto [driver, queue, player, thread] = path.parts();
  output.openError = "cannot open ALSA device \"default\": No such file or directory";
  const AudioStatus status = thread.start();
  EXPECT_FALSE(status.available);
  EXPECT_EQ(status.error, output.openError);
  EXPECT_FALSE(thread.running());
  thread.stop();  // nothing to stop
  EXPECT_FALSE(output.closed);

  const std::string line = audioUnavailableMessage(status.error);
  EXPECT_NE(line.find(status.error), std::string::npos) << line;
  EXPECT_NE(line.find("VORNA_AUDIO=null"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vorna

namespace vorna {
namespace {

// What the thread reports is heard when: a note from silence, its play's
// mark (the tick that took it) told heard at the time its onset plays in
// the stream (sample i at i / rate), for calls at any moment of a pause.
TEST(AudioThread, TheMarkOfANoteIsHeardWhenItsOnsetPlays) {
  for (const double callAt : {0.0, 0.0025, 0.7, 1.2345}) {
    SCOPED_TRACE(callAt);
    SteppedRig rig;
    HeardPosition::Heard heard;
    SoundMark mark;
    const auto stream = rig.run([&] {
      rig.until(callAt);
      rig.player.playTones("mfL8O 4A");
      mark = rig.queue.lastMark();
      rig.until(callAt + 0.3);  // rendered and handed over by then
      heard = rig.thread.heard().heardAt(rig.queue.markOf(mark.number).sample);
    });
    const std::vector<double> at = onsets(stream);
    ASSERT_EQ(at.size(), 1u);
    ASSERT_EQ(rig.queue.markOf(mark.number).state, SoundMark::State::known);
    ASSERT_EQ(heard.state, HeardPosition::Heard::State::at);
    const double heardSeconds = std::chrono::duration<double>(heard.at.time_since_epoch()).count();
    EXPECT_NEAR(heardSeconds, at[0] / rate, 1.0 / 1000) << "the onset plays at " << at[0] / rate << " s";
  }
}

}  // namespace
}  // namespace vorna
