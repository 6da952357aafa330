#include "platform/audio/audio_thread.h"

namespace vorna {

std::string audioUnavailableMessage(std::string_view error) {
  return "vorna: no sound output (" + std::string(error) + "); run with VORNA_AUDIO=null to play without sound";
}

AudioThread::AudioThread(SampleClockDriver& driver, AudioOutput& output, AudioFormat format, SteadyTime& time)
    : driver_(driver),
      output_(output),
      format_(format),
      time_(time),
      wake_(time),
      period_(format.periodFrames),
      heard_(driver.sampleRate()) {
  format_.sampleRate = driver.sampleRate();
  driver_.setWake([this] { wake_.ring(); });
}

AudioThread::~AudioThread() {
  stop();
  driver_.setWake(nullptr);
}

AudioStatus AudioThread::start() {
  if (running()) return {};
  std::string error = output_.open(format_);
  if (!error.empty()) return AudioStatus{false, std::move(error)};
  stopping_ = false;
  failure_.clear();
  heard_.resume();
  thread_ = std::thread([this] { run(); });
  return {};
}

void AudioThread::hand(std::size_t count, std::size_t dropped) {
  if (count == 0) return;
  output_.write(period_.data(), count);
  frames_.fetch_add(count, std::memory_order_relaxed);
  handedEnd_ = driver_.samplePosition() - dropped;
  heard_.report(handedEnd_, output_.delayFrames(), time_.now());
  noticeFailure();
}

void AudioThread::run() {
  // The output runs once, a buffer of silence, before anything can pause
  // it: a device stream that has never run may lose the start of the first
  // sound handed to it after a pause (the pulse plugin does).
  for (std::size_t primed = 0; primed < format_.bufferFrames && !stopping_.load(std::memory_order_acquire);
       primed += period_.size()) {
    driver_.render(period_.data(), period_.size());
    hand(period_.size());
  }
  while (!stopping_.load(std::memory_order_acquire)) {
    const std::size_t rendered = driver_.renderUntilHold(period_.data(), period_.size());
    if (driver_.held()) {
      hand(rendered);
      holdOn();
      continue;
    }
    if (!driver_.ticking() && driver_.quiet()) {
      // Faded to exact silence: the zeros after the last sound are left to
      // the pause, which tells the output what silence to play.
      std::size_t sound = rendered;
      while (sound > 0 && period_[sound - 1] == 0) --sound;
      hand(sound, rendered - sound);
      if (!driver_.ticking() && driver_.quiet()) rest();
    } else {
      hand(rendered);
    }
  }
  // A toneOff stored at the end acts at the next tick sample and its step
  // then fades; a few periods cover both, so the end is no click.
  auto one = [this] {
    driver_.render(period_.data(), period_.size());
    hand(period_.size());
  };
  for (int i = 0; i < 8 && !driver_.quiet(); ++i) one();
  one();
  heard_.stopTelling();
  output_.close();
}

void AudioThread::noticeFailure() {
  // A broken output goes on pacing without sound, so the tick keeps
  // running; the program is told once.
  if (failure_.empty() && !output_.failure().empty()) {
    failure_ = output_.failure();
    heard_.stopTelling();
    if (failed_) failed_();
  }
}

void AudioThread::holdOn() {
  // What the output has in hand beyond its margin (left for rendering and
  // handing over what follows) is the caller's time, bounded by the hold
  // (tone/caller_hold.h: TickHold::left).
  using Duration = SteadyTime::Clock::duration;
  const std::uint64_t ahead = output_.framesAhead();
  const std::uint64_t margin = output_.pacing().marginFrames(format_);
  const Duration byCount = std::chrono::duration_cast<Duration>(
      std::chrono::duration<double>(static_cast<double>(ahead > margin ? ahead - margin : 0) / format_.sampleRate));
  const Duration left = driver_.hold().left(time_.now(), byCount);
  if (left <= Duration::zero()) {
    driver_.releaseHold();
    holdsGivenUp_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Woken by the caller's return (or anything else): the loop renders, or
  // holds again on what is left.
  wake_.sleep(left);
}

std::uint64_t AudioThread::framesSince(SteadyTime::Clock::time_point began) {
  // In whole nanoseconds, so that a whole number of frames is not taken
  // for one less.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time_.now() - began).count();
  if (ns <= 0) return 0;
  constexpr std::int64_t perSecond = 1000000000;
  const auto whole = static_cast<std::uint64_t>(ns / perSecond);
  const auto part = static_cast<std::uint64_t>(ns % perSecond);
  return whole * format_.sampleRate + part * format_.sampleRate / perSecond;
}

void AudioThread::rest() {
  // Nothing more is handed over until the wake-up: what the flow of
  // control passed after the last sound is heard when that sound is.
  heard_.report(handedEnd_, output_.delayFrames(), time_.now(), true);
  output_.pacing().pause();
  pauses_.fetch_add(1, std::memory_order_relaxed);
  const SteadyTime::Clock::time_point began = time_.now();
  // Sound still in hand plays out during the pause; only the time beyond
  // it is silence the output has played.
  const std::uint64_t inHand = output_.framesAhead();
  std::uint64_t told = 0;
  const bool records = output_.pacing().keepsSilence();
  const std::optional<SteadyTime::Clock::duration> limit =
      records ? std::optional<SteadyTime::Clock::duration>(silenceReport) : std::nullopt;
  auto due = [this] { return stopping_.load(std::memory_order_acquire) || driver_.ticking() || !driver_.quiet(); };
  for (;;) {
    const bool woken = due() || (wake_.sleep(limit), due());
    const std::uint64_t elapsed = framesSince(began);
    const std::uint64_t played = elapsed > inHand ? elapsed - inHand : 0;
    std::uint64_t upTo = played;
    if (woken && records) {
      // What comes next goes out one buffer after now, as from a device
      // that has been playing silence; its first tick sample too, when
      // there is silence enough to take the frames before it from. A
      // device plays its own buffer first and is told only the time it
      // has gone without sound.
      upTo = elapsed + format_.bufferFrames;
      upTo = upTo > inHand ? upTo - inHand : 0;
      const std::uint64_t toTick = driver_.samplesToNextTick();
      if (upTo >= told + toTick) upTo -= toTick;
    }
    if (upTo > told || woken) {
      const std::uint64_t more = upTo > told ? upTo - told : 0;
      output_.pacing().pausedFor(more);
      frames_.fetch_add(more, std::memory_order_relaxed);
      told += more;
      // A file can fail while it records the silence.
      noticeFailure();
    }
    if (woken) return;
  }
}

void AudioThread::stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  wake_.ring();
  thread_.join();
}

}  // namespace vorna
