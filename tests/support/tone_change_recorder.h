#pragma once
// A tone generator in front of the sample-clock driver that records the
// sample position of each tone the queue sets, then passes it on; the
// tests of the driver and of the audio thread read where notes start.

#include <cstdint>
#include <utility>
#include <vector>

#include "tone/sample_clock.h"
#include "tone/tone_generator.h"

namespace vorna::test {

class ToneChangeRecorder : public ToneGenerator {
 public:
  explicit ToneChangeRecorder(SampleClockDriver& driver) : driver_(driver) {}
  void setTone(PitchSetting pitch) override {
    changes.emplace_back(driver_.samplePosition(), pitch);
    driver_.setTone(pitch);
  }
  void toneOff() override { driver_.toneOff(); }
  // (sample position, pitch) of every setTone; written by the thread that
  // renders, read once it has stopped.
  std::vector<std::pair<std::uint64_t, PitchSetting>> changes;

 private:
  SampleClockDriver& driver_;
};

}  // namespace vorna::test
