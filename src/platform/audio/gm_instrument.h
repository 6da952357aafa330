#pragma once
// The gm: timbre's instrument: General MIDI program 1..128 of a SoundFont
// played by FluidSynth (platform/fluid_library), mono, at the tone
// generator's sample rate, without reverb or chorus. Each note is the MIDI
// key nearest its frequency, that key retuned (FluidSynth's tuning API) to
// the frequency. At construction every note of the pitch table is
// rendered for the quiz's note length, and its fundamental (by the slope
// of its phase) and RMS measured: the SoundFont's own pitch error at the
// note is taken out of its key's tuning, and each note is given the gain
// that brings it to unit RMS through the peak limiter every sample passes
// (tone/peak_limiter), so a sharp attack is held under full scale without
// making the note quieter.
//
// FluidSynth renders in blocks of 64 samples and takes a note on or off at
// the start of its next block. So that a note starts on the very sample
// it is set at, notes go in turn to channels of their own (each its own
// output), every channel's samples wait in a queue of their own, and a
// channel whose last note has died away drops what it has waiting (all
// zeros) when a note starts: its next block, with the note's first
// sample, is then the next sample out. The limiter's look-ahead delays
// all of it by latencySamples, the synthesised timbres' latency, so a gm
// note sounds exactly when a synthesised one would. A release still
// comes at the start of the channel's next block, up to 63 samples late.
//
// For mix, one instrument holds several programs of the SoundFont, each
// with its notes' fits measured before (platform/audio/gm_fit_cache) and a
// key tuning of its own: a note takes the selected program, its channel
// switched to that program and its tuning when it last played another.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/fluid_library.h"
#include "tone/instrument.h"
#include "tone/peak_limiter.h"

namespace vorna {

struct GmProgramFits;
struct GmInstrumentResult;

inline constexpr int lowestGmProgram = 1;
inline constexpr int highestGmProgram = 128;

class GmInstrument : public Instrument {
 public:
  // FluidSynth's block.
  static constexpr std::size_t blockFrames = 64;
  // MIDI channels the notes take in turn (0 to 3: none is General MIDI's
  // percussion channel).
  static constexpr int channelCount = 4;
  // From the sample a note is set at to its first sample.
  static constexpr std::size_t latencySamples = PeakLimiter::lookAhead;
  // A note's loudness counts as matched within this of the square's.
  static constexpr double matchedDb = 1.0;

  GmInstrument(const GmInstrument&) = delete;
  GmInstrument& operator=(const GmInstrument&) = delete;
  ~GmInstrument() override;

  void noteOn(double frequencyHz) override;
  void noteOff() override;
  void addTo(double* out, std::size_t frames) override;
  bool quiet() const override;
  std::size_t programCount() const override { return programs_.size(); }
  int programNumber(std::size_t index) const override { return programs_[index].number; }
  void selectProgram(std::size_t index) override {
    if (index < programs_.size()) current_ = index;
  }

  // The first program (gm:'s only one).
  int program() const { return programs_.front().number; }
  // What was measured at the table's note nearest a frequency: the gain it
  // is scaled by, the cents its tuning is lowered by, and its RMS over
  // the quiz's note through the limiter at that gain (in dB from unit RMS;
  // short of 0 where even the deepest limiting allowed cannot lift it).
  struct NoteFit {
    double hz = 0.0;
    double gain = 0.0;
    double cents = 0.0;
    double loudnessDb = 0.0;
  };
  // Of the selected program.
  const NoteFit& fitFor(double frequencyHz) const;
  // True when every note of the table from lowestHz to highestHz is
  // within matchedDb of unit RMS.
  bool loudnessMatched(double lowestHz, double highestHz) const;
  // Every table note's, lowest first.
  const std::vector<NoteFit>& fits() const { return programs_[current_].fits; }

 private:
  friend struct GmInstrumentResult makeGmInstrument(const FluidLibrary&, const std::string&, int, unsigned,
                                                    const std::atomic<bool>*);
  friend struct GmInstrumentResult makeGmMixInstrument(const FluidLibrary&, const std::string&,
                                                       const std::vector<GmProgramFits>&, unsigned);
  GmInstrument(const FluidLibrary& library, unsigned sampleRate);
  static GmInstrumentResult makeSynth(const FluidLibrary& library, const std::string& soundFontPath,
                                      unsigned sampleRate);

  struct Program {
    int number = 0;                    // 1 .. 128
    std::vector<NoteFit> fits;         // every table note's
    std::array<double, 128> tuning{};  // every key's pitch in cents, as FluidSynth has it
  };

  static constexpr std::size_t queueSize = 2048;  // samples a channel can hold waiting
  struct Channel {
    int key = -1;       // the key held, -1 for none
    double gain = 0.0;  // its last note's
    std::array<float, queueSize> queue{};
    std::uint64_t rendered = 0;  // samples put in the queue, ever
    std::uint64_t taken = 0;     // samples taken out
    std::uint64_t loudEnd = 0;   // one past the last sample put in that was not 0
    std::uint64_t started = 0;   // the number of the last note it started
    std::size_t program = 0;     // the program it plays
  };
  // No key held, nothing but zeros waiting, and its last block all zeros.
  static bool silent(const Channel& c);

  int start(int channel, double frequencyHz, double correctionCents);
  void renderBlock();
  int channelForNote();
  // False when stop was set (between notes).
  bool measureGains(unsigned sampleRate, const std::atomic<bool>* stop);
  bool activateTuning();
  // Its keys' tuning from its fits.
  static void tuneFits(Program& program);

  const FluidLibrary& fluid_;
  int font_ = -1;
  std::vector<Program> programs_;
  std::size_t current_ = 0;  // the program the next note takes
  FluidLibrary::Settings* settings_ = nullptr;
  FluidLibrary::Synth* synth_ = nullptr;
  std::array<Channel, channelCount> channels_{};
  std::array<std::array<float, blockFrames>, 2 * channelCount> block_{};
  PeakLimiter limiter_;
  std::size_t limiterTail_ = 0;  // samples since the last that was not 0 went into the limiter
  std::uint64_t notes_ = 0;
  int sounding_ = -1;  // the channel of the key held, -1 for none
};

// One program's fits, as measured by a GmInstrument of it.
struct GmProgramFits {
  int program = 0;
  std::vector<GmInstrument::NoteFit> fits;
};

struct GmInstrumentResult {
  std::unique_ptr<GmInstrument> instrument;
  std::string error;  // when instrument is null: why, for the user
};

// Program 1..128 of the SoundFont at soundFontPath; stop (when given and
// set) cuts its measurement short, an error.
GmInstrumentResult makeGmInstrument(const FluidLibrary& library, const std::string& soundFontPath, int program,
                                    unsigned sampleRate, const std::atomic<bool>* stop = nullptr);

// Cents from nominalHz to the component of x near it, by the slope of its
// phase; NaN when the note is too short or silent.
double gmMeasuredCents(const std::vector<double>& x, double sampleRate, double nominalHz);

// An instrument of several programs of the SoundFont at soundFontPath
// (mix's), each note at the fits given (as a GmInstrument of that program
// measured them; nothing is measured here), the first program selected.
GmInstrumentResult makeGmMixInstrument(const FluidLibrary& library, const std::string& soundFontPath,
                                       const std::vector<GmProgramFits>& programs, unsigned sampleRate);

// Everything the setting needs: the library (by its usual name unless
// given), the SoundFont (platform/sound_font), the program. The error
// names what is missing.
GmInstrumentResult openGmInstrument(int program, const std::optional<std::string>& soundFontSetting,
                                    unsigned sampleRate, const std::string& libraryName = fluidLibraryName);

}  // namespace vorna
