#pragma once
// The gm: timbre's instrument: General MIDI program 1..128 of a SoundFont
// played by FluidSynth (platform/fluid_library), mono, at the tone
// generator's sample rate, without reverb or chorus. Each note is the MIDI
// key nearest its frequency, that key retuned (FluidSynth's tuning API) to
// the frequency. At construction every note of the pitch table is
// rendered for the quiz's note length, and its fundamental (by the slope
// of its phase) and RMS measured: the SoundFont's own pitch error at the
// note is taken out of its key's tuning, and each note is scaled by its
// own gain to unit RMS, or less where its peak would then clip.
//
// FluidSynth renders in blocks of 64 samples and takes a note on or off at
// the start of its next block: a note starts and ends up to 63 samples
// (1.3 ms at 48 kHz) after the sample it was set at.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/fluid_library.h"
#include "tone/instrument.h"

namespace vorna {

inline constexpr int lowestGmProgram = 1;
inline constexpr int highestGmProgram = 128;

class GmInstrument : public Instrument {
 public:
  // FluidSynth's block.
  static constexpr std::size_t blockFrames = 64;

  GmInstrument(const GmInstrument&) = delete;
  GmInstrument& operator=(const GmInstrument&) = delete;
  ~GmInstrument() override;

  void noteOn(double frequencyHz) override;
  void noteOff() override;
  void addTo(double* out, std::size_t frames) override;
  bool quiet() const override;

  int program() const { return program_; }
  // What was measured at the table's note nearest a frequency: the gain it
  // is scaled by, and the cents its tuning is lowered by.
  struct NoteFit {
    double hz = 0.0;
    double gain = 0.0;
    double cents = 0.0;
  };
  const NoteFit& fitFor(double frequencyHz) const;

 private:
  friend struct GmInstrumentResult makeGmInstrument(const FluidLibrary&, const std::string&, int, unsigned);
  GmInstrument(const FluidLibrary& library, int program) : fluid_(library), program_(program) {}
  void start(double frequencyHz, double correctionCents);
  void renderBlock();
  void measureGains(unsigned sampleRate);
  bool activateTuning();

  const FluidLibrary& fluid_;
  int program_;
  FluidLibrary::Settings* settings_ = nullptr;
  FluidLibrary::Synth* synth_ = nullptr;
  std::array<float, blockFrames> left_{};
  std::array<float, blockFrames> right_{};
  std::size_t position_ = blockFrames;  // the next sample of the block to hand out
  int key_ = -1;                        // the key sounding, -1 for none
  double gain_ = 0.0;                   // the sounding note's
  std::array<double, 128> tuning_{};    // every key's pitch in cents, as FluidSynth has it
  std::vector<NoteFit> fits_;           // every table note's
};

struct GmInstrumentResult {
  std::unique_ptr<GmInstrument> instrument;
  std::string error;  // when instrument is null: why, for the user
};

// Program 1..128 of the SoundFont at soundFontPath.
GmInstrumentResult makeGmInstrument(const FluidLibrary& library, const std::string& soundFontPath, int program,
                                    unsigned sampleRate);

// Everything the setting needs: the library (by its usual name unless
// given), the SoundFont (platform/sound_font), the program. The error
// names what is missing.
GmInstrumentResult openGmInstrument(int program, const std::optional<std::string>& soundFontSetting,
                                    unsigned sampleRate, const std::string& libraryName = fluidLibraryName);

}  // namespace vorna
