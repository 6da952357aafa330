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
  // One period rendered and handed over; false once the output has broken.
  auto one = [this] {
    driver_.render(period_.data(), period_.size());
    output_.write(period_.data(), period_.size());
    frames_.fetch_add(period_.size(), std::memory_order_relaxed);
    return output_.failure().empty();
  };
  bool working = true;
  while (working && !stopping_.load(std::memory_order_acquire)) working = one();
  if (!working) {
    failure_ = output_.failure();
    if (failed_) failed_();
    output_.close();
    return;
  }
  // A toneOff stored at the end acts at the next tick sample and its step
  // then fades; a few periods cover both, so the end is no click.
  for (int i = 0; i < 8 && working && !driver_.quiet(); ++i) working = one();
  if (working) one();
  output_.close();
}

void AudioThread::stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true, std::memory_order_release);
  thread_.join();
}

void audioAtFatalSignal() {}

}  // namespace vorna
