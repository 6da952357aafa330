#pragma once
// The General MIDI programs mix draws from besides the synthesised
// timbres: those of the SoundFont that play in tune (within
// inTuneCents of the table's pitch at every note of the range, as measured
// through the instrument after its retuning) and loudness-matched
// (GmInstrument::loudnessMatched), as the cache file
// (platform/audio/gm_fit_cache) has them. Without FluidSynth or a
// SoundFont there are none, silently. Without the cache file, or with one
// of another SoundFont or FluidSynth, there are none this session: a
// background thread at the lowest priority measures every program and
// writes the file, for the sessions after. The measurement never touches
// the session's own instrument.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/fluid_library.h"
#include "platform/audio/gm_fit_cache.h"
#include "platform/audio/gm_instrument.h"

namespace vorna {

// The range every note of which a program must pass in: 131 to 3951 Hz.
inline constexpr int gmMixLowestOctave = 1;
inline constexpr int gmMixHighestOctave = 5;
inline constexpr double inTuneCents = 3.0;

// Program of the SoundFont at soundFontPath, measured as above; stop (when
// given and set) cuts it short between notes, as failed.
GmMeasuredProgram measureGmProgram(const FluidLibrary& library, const std::string& soundFontPath, int program,
                                   unsigned sampleRate, const std::atomic<bool>* stop = nullptr);

class GmMixPrograms {
 public:
  struct Options {
    std::optional<std::string> soundFontSetting;  // VORNA_SOUNDFONT
    std::optional<std::string> cachePath;         // none: nothing kept, nothing measured
    unsigned sampleRate = 48000;
    std::string libraryName = fluidLibraryName;
    std::vector<std::string> soundFontCandidates;  // empty: the usual places
    int lastProgram = highestGmProgram;            // the programs measured: 1 to this
  };
  explicit GmMixPrograms(const Options& options);
  GmMixPrograms(const GmMixPrograms&) = delete;
  GmMixPrograms& operator=(const GmMixPrograms&) = delete;
  // Stops a measurement still running (after the program it is on).
  ~GmMixPrograms();

  // The instrument of the passed programs; null when there are none.
  GmInstrument* instrument() const { return instrument_.get(); }
  bool measuring() const { return measurer_.joinable(); }
  // Waits for the measurement to end (and the file to be written).
  void finishMeasuring();

 private:
  void measure(const FluidLibrary& library, std::string soundFont, GmFitCacheKey key, std::string cachePath,
               unsigned sampleRate, int lastProgram);

  std::unique_ptr<GmInstrument> instrument_;
  std::atomic<bool> stop_{false};
  std::thread measurer_;
};

}  // namespace vorna
