// An output that breaks for good while the quiz plays: the audio thread
// tells the program once, from its own thread, and renders on into the
// broken output until it is stopped; a foreground call waiting on the
// ticks raises error 5, and so does every later tone operation.

#include <gtest/gtest.h>

#include "support/raised_error.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/audio_pacer.h"
#include "platform/audio_path.h"
#include "platform/audio_thread.h"
#include "runtime/run_time_error.h"
#include "tone/sample_clock.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Paced like a device; breaks for good at the write numbered breakAt.
class BreakingOutput : public AudioOutput {
 public:
  explicit BreakingOutput(int breakAt) : breakAt_(breakAt) {}
  std::string open(const AudioFormat& format) override {
    pacer_.start(format.sampleRate, format.bufferFrames);
    return {};
  }
  void write(const std::int16_t*, std::size_t count) override {
    if (++writes == breakAt_) failure_ = "device went away";
    pacer_.wrote(count);
  }
  std::string failure() const override { return failure_; }
  void close() override { ++closes; }

  std::atomic<int> writes{0};
  std::atomic<int> closes{0};

 private:
  const int breakAt_;
  std::string failure_;
  AudioPacer pacer_;
};

TEST(AudioFailure, TheThreadMakesTheGeneratorUnavailableAndTheForegroundWaitRaisesErrorFive) {
  // The output breaks half a second into the notes.
  const AudioFormat format;
  const int breakAt = static_cast<int>(format.sampleRate / 2 / format.periodFrames);
  BreakingOutput output(breakAt);
  AudioPath path(output);
  auto [driver, queue, player, thread] = path.parts();
  std::atomic<int> failures{0};
  std::thread::id failedOn;
  thread.setFailureHandler([&] {
    failedOn = std::this_thread::get_id();
    ++failures;
    queue.setGeneratorAvailable(false);
  });
  ASSERT_TRUE(thread.start().available);

  // Four whole notes in the foreground: 8 s if nothing broke.
  auto call =
      std::async(std::launch::async, [&] { return vorna::test::raisedError([&] { player.playTones("MFL1CCCC"); }); });
  const bool ended = call.wait_for(5s) == std::future_status::ready;
  if (!ended) queue.silence();  // wake it, so the test can report
  EXPECT_TRUE(ended) << "the foreground wait still sleeps";
  EXPECT_EQ(call.get(), errorNumber::argumentRange);
  EXPECT_EQ(vorna::test::raisedError([&] { player.playTones("MBC"); }), errorNumber::argumentRange)
      << "every later tone operation";

  thread.stop();
  EXPECT_EQ(failures.load(), 1) << "told once, however many periods follow";
  EXPECT_GT(output.writes.load(), breakAt) << "the thread went on pacing";
  EXPECT_NE(failedOn, std::this_thread::get_id());
  EXPECT_EQ(thread.failure(), "device went away");
  EXPECT_EQ(output.closes.load(), 1);
  queue.silence();  // the end sequence's stop does not raise
}

}  // namespace
}  // namespace vorna
