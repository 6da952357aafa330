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
    // A broken output goes on pacing without sound, so the tick keeps
    // running; the program is told once.
    if (failure_.empty() && !output_.failure().empty()) {
      failure_ = output_.failure();
      if (failed_) failed_();
    }
  };
  while (!stopping_.load(std::memory_order_acquire)) one();
  // A toneOff stored at the end acts at the next tick sample and its step
  // then fades; a few periods cover both, so the end is no click.
  for (int i = 0; i < 8 && !driver_.quiet(); ++i) one();
  one();
  output_.close();
}

void AudioThread::stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  thread_.join();
}

void audioAtFatalSignal() {}

}  // namespace vorna
