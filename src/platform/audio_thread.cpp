#include "platform/audio_thread.h"

namespace vorna {

std::string audioUnavailableMessage(std::string_view error) {
  return "vorna: no sound output (" + std::string(error) + "); run with VORNA_AUDIO=null to play without sound";
}

AudioThread::AudioThread(SampleClockDriver& driver, AudioOutput& output, AudioFormat format)
    : driver_(driver), output_(output), format_(format), period_(format.periodFrames) {
  format_.sampleRate = driver.sampleRate();
}

AudioThread::~AudioThread() { stop(); }

AudioStatus AudioThread::start() {
  if (running()) return {};
  std::string error = output_.open(format_);
  if (!error.empty()) return AudioStatus{false, std::move(error)};
  stopping_ = false;
  failure_.clear();
  thread_ = std::thread([this] { run(); });
  return {};
}

void AudioThread::run() {
  auto one = [this] {
    driver_.render(period_.data(), period_.size());
    output_.write(period_.data(), period_.size());
    frames_.fetch_add(period_.size(), std::memory_order_relaxed);
    noticeFailure();
  };
  // Silence rendered before a pause: by then the output's buffer holds
  // nothing but silence, whatever the output does with it.
  const std::size_t lingerPeriods = (format_.bufferFrames + period_.size() - 1) / period_.size();
  std::size_t quietPeriods = 0;
  while (!stopping_.load(std::memory_order_acquire)) {
    one();
    if (driver_.ticking() || !driver_.quiet()) {
      quietPeriods = 0;
    } else if (++quietPeriods > lingerPeriods) {
      rest();
      quietPeriods = 0;
    }
  }
  // A toneOff stored at the end acts at the next tick sample and its step
  // then fades; a few periods cover both, so the end is no click.
  for (int i = 0; i < 8 && !driver_.quiet(); ++i) one();
  one();
  output_.close();
}

void AudioThread::noticeFailure() {
  // A broken output goes on pacing without sound, so the tick keeps
  // running; the program is told once.
  if (failure_.empty() && !output_.failure().empty()) {
    failure_ = output_.failure();
    if (failed_) failed_();
  }
}

void AudioThread::rest() {
  output_.pause();
  pauses_.fetch_add(1, std::memory_order_relaxed);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point began = Clock::now();
  std::uint64_t told = 0;
  const std::chrono::milliseconds limit = output_.keepsSilence() ? silenceReport : std::chrono::milliseconds{0};
  for (;;) {
    const bool woken = driver_.sleepWhileStopped(limit) || stopping_.load(std::memory_order_acquire);
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    const auto frames = static_cast<std::uint64_t>(seconds * format_.sampleRate);
    if (frames > told || woken) {
      const std::uint64_t more = frames > told ? frames - told : 0;
      output_.pausedFor(more);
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
  driver_.wakeSleeper();
  thread_.join();
}

}  // namespace vorna
