#pragma once
// An Instrument of a few General MIDI programs that sounds a constant
// while a note is held and tells which program each note was played in.

#include <cstddef>
#include <vector>

#include "tone/instrument.h"

namespace vorna::test {

class FakeInstrument : public Instrument {
 public:
  explicit FakeInstrument(std::vector<int> programs) : programs_(std::move(programs)) {}

  void noteOn(double frequencyHz) override {
    held_ = frequencyHz > 0.0;
    played.push_back(programs_[selected_]);
  }
  void noteOff() override { held_ = false; }
  void addTo(double* out, std::size_t frames) override {
    if (!held_) return;
    for (std::size_t i = 0; i < frames; ++i) out[i] += 0.5;
  }
  bool quiet() const override { return !held_; }
  std::size_t programCount() const override { return programs_.size(); }
  int programNumber(std::size_t index) const override { return programs_[index]; }
  void selectProgram(std::size_t index) override { selected_ = index; }

  std::vector<int> played;  // the program of every note, in order

 private:
  std::vector<int> programs_;
  std::size_t selected_ = 0;
  bool held_ = false;
};

}  // namespace vorna::test
