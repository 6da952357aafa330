#include "platform/audio_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_pacer.h"
#include "support/audio_analysis.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

// Keeps everything it is handed, paced like a device.
class CapturingOutput : public AudioOutput {
 public:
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
  void close() override { closed = true; }
  std::mutex mutex;
  std::vector<std::int16_t> samples;
  bool opened = false;
  bool closed = false;

 private:
  AudioPacer pacer_;
};

struct Rig {
  Rig() : queue(driver, driver), thread(driver, output) { driver.connect(queue); }
  SampleClockDriver driver;
  ToneQueue queue;
  CapturingOutput output;
  AudioThread thread;
};

TEST(AudioThread, StoppingMidNoteFadesToExactSilenceAndCloses) {
  Rig rig;
  ASSERT_TRUE(rig.thread.start().available);
  rig.queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 600, 1047});  // a second: still sounding at the stop
  rig.queue.startPlayback();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  rig.queue.stopTones();
  rig.thread.stop();
  EXPECT_FALSE(rig.thread.running());
  EXPECT_TRUE(rig.output.closed);
  const auto& s = rig.output.samples;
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
  EXPECT_LT(std::abs(test::centsBetween(test::fittedFrequency(s.data() + first + 100, last - first - 200, 48000.0),
                                        1047.0)),
            0.01);
}

// Records the sample at which the queue sets each tone.
class RecordingGenerator : public ToneGenerator {
 public:
  explicit RecordingGenerator(SampleClockDriver& driver) : driver_(driver) {}
  void setTone(PitchSetting pitch) override {
    starts.emplace_back(driver_.samplePosition(), pitch);
    driver_.setTone(pitch);
  }
  void toneOff() override { driver_.toneOff(); }
  std::vector<std::pair<std::uint64_t, PitchSetting>> starts;  // written by the audio thread only

 private:
  SampleClockDriver& driver_;
};

// The audio thread renders several ticks at a time, ahead of the clock;
// foreground calls from the program's thread must still see every tick, so
// that notes handed over one after another follow at 262 + 37 ticks from
// start to start without the queue running dry between them.
TEST(AudioThread, ForegroundNotesFollowEachOtherWithoutALostTick) {
  SampleClockDriver driver;
  RecordingGenerator recorder(driver);
  ToneQueue queue(recorder, driver);
  driver.connect(queue);
  TonePlayer player(queue, [] {});
  CapturingOutput output;
  AudioThread thread(driver, output);
  ASSERT_TRUE(thread.start().available);
  for (const char* note : {"mfL4O 3A", "mfL4O 5C", "mfL4O 1B", "mfL4O 4F#"}) player.playTones(note);
  while (queue.playing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  thread.stop();
  // Sounding parts and gaps alternate: 880, 0, 2093, 0, 247, 0, 1480, 0.
  const auto& starts = recorder.starts;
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
  void write(const std::int16_t* frames, std::size_t count) override {
    ++writes;
    CapturingOutput::write(frames, count);
  }
  void pause() override { ++pauses; }
  void pausedFor(std::uint64_t) override { ++reports; }
  std::atomic<int> writes{0};
  std::atomic<int> pauses{0};
  std::atomic<int> reports{0};
};

// Waits up to a generous limit for done() to hold.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// With the tick stopped and nothing sounding the thread sleeps instead of
// handing over period after period of silence; a note started afterwards
// comes out sample for sample as from a driver rendered without pauses.
TEST(AudioThread, SleepsWhileNothingSoundsAndWakesForTheNextNote) {
  SampleClockDriver driver;
  ToneQueue queue(driver, driver);
  driver.connect(queue);
  CountingOutput output;
  AudioThread thread(driver, output);
  ASSERT_TRUE(thread.start().available);
  ASSERT_TRUE(eventually([&] { return output.pauses.load() > 0; })) << "never paused";
  const int before = output.writes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(output.writes.load(), before) << "writes while nothing sounds";
  EXPECT_EQ(output.reports.load(), 0) << "woke while nothing sounds";
  EXPECT_EQ(output.pauses.load(), 1);

  queue.queueToneEntry({ToneEntry::Kind::soundingOrRest, 60, 880});  // 0.1 s
  queue.startPlayback();
  ASSERT_TRUE(eventually([&] { return output.pauses.load() > 1; })) << "did not pause after the note";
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
  SampleClockDriver driver;
  ToneQueue queue(driver, driver);
  driver.connect(queue);
  CountingOutput output;
  AudioThread thread(driver, output);
  ASSERT_TRUE(thread.start().available);
  ASSERT_TRUE(eventually([&] { return output.pauses.load() > 0; }));
  auto stopped = std::async(std::launch::async, [&] { thread.stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "stop left the thread asleep";
  stopped.wait();
  EXPECT_TRUE(output.closed);
}

TEST(AudioThread, AnOutputThatCannotOpenLeavesTheProgramWithoutSound) {
  Rig rig;
  rig.output.openError = "cannot open ALSA device \"default\": No such file or directory";
  const AudioStatus status = rig.thread.start();
  EXPECT_FALSE(status.available);
  EXPECT_EQ(status.error, rig.output.openError);
  EXPECT_FALSE(rig.thread.running());
  rig.thread.stop();  // nothing to stop
  EXPECT_FALSE(rig.output.closed);

  const std::string line = audioUnavailableMessage(status.error);
  EXPECT_NE(line.find(status.error), std::string::npos) << line;
  EXPECT_NE(line.find("VORNA_AUDIO=null"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vorna
