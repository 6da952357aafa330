#pragma once
// An instrument the tone generator can sound besides its own voices: a
// sampled instrument behind a synthesiser outside this folder (a General
// MIDI program through FluidSynth, made in platform/). One note at a
// time; a note's release may overlap the next. Pure interface: its calls
// come from the audio thread only, and none may block.

#include <cstddef>

namespace vorna {

class Instrument {
 public:
  virtual ~Instrument() = default;
  // Starts a note at frequencyHz exactly (ending the one sounding, if any),
  // its first sound TimbreSynth::latencySamples after the next sample
  // rendered, as a synthesised voice's, as near as the synthesiser allows.
  virtual void noteOn(double frequencyHz) = 0;
  // Releases the sounding note, if any.
  virtual void noteOff() = 0;
  // Adds the next frames samples (frames <= maxFrames) to out, mono, as
  // plain numbers at unit RMS over a note (the tone generator scales them
  // to the square's level).
  virtual void addTo(double* out, std::size_t frames) = 0;
  // True when every further sample is 0 until the next note.
  virtual bool quiet() const = 0;

  // The programs it can play (a General MIDI instrument for mix may hold
  // several), and the General MIDI number of each (0 when it has none).
  virtual std::size_t programCount() const { return 1; }
  virtual int programNumber(std::size_t /*index*/) const { return 0; }
  // The program the next noteOn plays (index < programCount()).
  virtual void selectProgram(std::size_t /*index*/) {}

  static constexpr std::size_t maxFrames = 256;
};

}  // namespace vorna
