#pragma once
// The audio thread: renders period after period from the sample-clock
// driver (which runs the tone tick) and hands them to the output, whose
// pace keeps the clock in real time. Started at program start, stopped at
// the end, after the last sound has faded out.
//
// It never waits for another thread. While the driver holds for a
// released caller (tone/caller_hold.h) the thread renders nothing more as
// long as the output has more than its margin in hand (framesAhead,
// pacing().marginFrames: a period for a device, nothing for a paced output), renders
// on at once when the caller has come back, and gives the hold up when the
// sound in hand is used up.
//
// It starts with a buffer of silence, so that the output has run before
// its first pause. Then, as soon as the tick is stopped and the sound has
// faded to exact silence, the thread hands over the sound up to its last
// sample, pauses the output and sleeps until the tick starts, a tone is
// set, or stop(). Waking, it tells the output what time has passed without
// sound (from the time port, less the sound it still held); one that
// records the silence is told the silence to put before what comes next,
// that and a buffer more, so that a note started from silence sounds one
// buffer after the call, within a tick, as from a device that had been
// playing silence all along (a device plays its own buffer first).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/wake_signal.h"
#include "platform/system/steady_time.h"
#include "tone/heard_position.h"
#include "tone/sample_clock.h"

namespace vorna {

struct AudioStatus {
  bool available = true;
  std::string error;  // when not available: the output's own error text
};

// The line printed on standard error, once the terminal is handed back,
// when the program ran without sound.
std::string audioUnavailableMessage(std::string_view error);

class AudioThread {
 public:
  // time: what the thread's sleeps are measured on (the outputs pace
  // themselves on their own).
  AudioThread(SampleClockDriver& driver, AudioOutput& output, AudioFormat format = {},
              SteadyTime& time = systemSteadyTime());
  ~AudioThread();  // stop()
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // What to do when the output breaks for good while the thread runs
  // (its failure() turns non-empty): called once, on the audio thread,
  // between two periods. The thread renders on into the broken output,
  // which paces it without sound. The program makes the tone generator
  // unavailable there, which also wakes every wait on the ticks. Set
  // before start().
  void setFailureHandler(std::function<void()> failed) { failed_ = std::move(failed); }

  // Opens the output and starts the thread. When the output cannot be
  // opened no thread runs and the status says why; the program then runs
  // with the tone generator unavailable.
  AudioStatus start();
  // Renders until the sound has faded (a few periods at most), lets the
  // output play out and closes it, and joins the thread. Call after the
  // tones have been stopped.
  void stop();

  bool running() const { return thread_.joinable(); }
  // After stop(): the output's failure() if it broke while the thread ran,
  // else empty.
  const std::string& failure() const { return failure_; }
  // Frames handed to the output, the silence of pauses included.
  std::uint64_t framesWritten() const { return frames_.load(std::memory_order_relaxed); }
  // How often the thread has paused the output so far.
  std::uint64_t pauses() const { return pauses_.load(std::memory_order_relaxed); }
  // How often a hold for the caller ran out of sound in hand.
  std::uint64_t holdsGivenUp() const { return holdsGivenUp_.load(std::memory_order_relaxed); }
  // When the driver's samples are heard: reported after every hand-over
  // from the output's delayFrames(), resting while the thread rests, and
  // telling nothing more once the output has broken or the thread stopped.
  const HeardPosition& heard() const { return heard_; }

  // While the output's pacing keepsSilence(), a pause is reported to it this often.
  static constexpr std::chrono::milliseconds silenceReport{1000};

 private:
  void run();
  // Hands count frames of the period to the output; dropped: the frames
  // rendered after them that are not handed over.
  void hand(std::size_t count, std::size_t dropped = 0);
  // The driver holds for the caller: waits while the output has sound in
  // hand, or gives the hold up.
  void holdOn();
  void rest();
  std::uint64_t framesSince(SteadyTime::Clock::time_point began);
  // Tells the failure handler, once, that the output has broken.
  void noticeFailure();

  SampleClockDriver& driver_;
  AudioOutput& output_;
  AudioFormat format_;
  SteadyTime& time_;
  WakeSignal wake_;
  std::vector<std::int16_t> period_;
  std::function<void()> failed_;
  std::string failure_;  // written by the audio thread, read after the join
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::uint64_t> pauses_{0};
  std::atomic<std::uint64_t> holdsGivenUp_{0};
  HeardPosition heard_;
  std::uint64_t handedEnd_ = 0;  // the driver's sample after the last handed over
  std::thread thread_;
};

}  // namespace vorna
