#pragma once
// The tone generator's synthesiser in any timbre. In the square, the
// quiz's own, it is SquareSynth itself, sample for sample. In the others
// each note is a TimbreVoice at the square's RMS level; a note changed
// straight to another pitch fades out over the new one's attack. In mix,
// every note takes a timbre other than the last note's, drawn from its own
// random source (nothing else draws from it), and with an Instrument set
// also from the instrument's programs, each as likely as a synthesised
// timbre. In gm, each note is the Instrument's, set by setInstrument. The output is 16-bit with
// triangular dither; silence is exactly 0. Pure: no threads, no clock, no
// device, nothing allocated after construction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tone/instrument.h"
#include "tone/square_synth.h"
#include "tone/timbre.h"
#include "tone/timbre_voice.h"

namespace vorna {

class TimbreSynth {
 public:
  static constexpr int latencySamples = SquareSynth::latencySamples;
  static_assert(TimbreVoice::latencySamples == latencySamples);
  // The level every timbre is matched to: the square's RMS.
  static constexpr double level = SquareSynth::defaultLevel;

  explicit TimbreSynth(double sampleRate, Timbre timbre = Timbre::square, std::uint64_t mixSeed = 1);

  // Changes the timbre from the next note on; for mix, seed is where its
  // draws start. Call between notes (in silence).
  void setTimbre(Timbre timbre, std::uint64_t mixSeed = 1);
  Timbre timbre() const { return timbre_; }
  // The instrument gm plays, and mix draws from besides its own timbres
  // (not owned; it must outlive the synthesiser's rendering). Without one,
  // gm is silent and mix draws its own timbres only. Call between notes.
  void setInstrument(Instrument* instrument) { instrument_ = instrument; }
  bool hasInstrument() const { return instrument_ != nullptr; }
  // The timbre the last note started in (in mix, the one drawn).
  Timbre noteTimbre() const { return noteTimbre_; }
  // With noteTimbre() gm: the General MIDI number of the instrument's
  // program the last note started in; else 0.
  int noteProgram() const { return noteProgram_; }

  // As SquareSynth::setFrequency: frequencyHz from the next sample to be
  // rendered, 0 for silence.
  void setFrequency(double frequencyHz);
  double frequency() const { return frequency_; }

  void render(std::int16_t* out, std::size_t frames);
  // True when every further sample is 0 until the next note.
  bool quiet() const;
  void setDither(bool on);

 private:
  static constexpr std::size_t voiceCount = 4;
  static constexpr std::size_t block = 256;
  static_assert(block <= Instrument::maxFrames);

  // A draw of mix: an index into soundingTimbres, or past them, into the
  // instrument's programs; never the last note's.
  std::size_t drawMixChoice();
  double nextDither();

  double sampleRate_;
  Timbre timbre_;
  Timbre noteTimbre_ = Timbre::square;
  int noteProgram_ = 0;
  std::size_t mixChoice_ = 0;  // the last draw of mix (the square to begin with)
  double frequency_ = 0.0;
  SquareSynth square_;
  std::vector<TimbreVoice> voices_;
  Instrument* instrument_ = nullptr;
  bool instrumentSounding_ = false;  // a note given to it and not yet quiet
  std::array<double, block> sum_{};
  std::uint64_t mixRandom_;
  std::uint64_t ditherRandom_ = 0x9E3779B97F4A7C15u;
  bool dither_ = true;
  std::size_t steal_ = 0;  // the voice taken when none is free
};

}  // namespace vorna
