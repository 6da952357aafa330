#pragma once
// The General MIDI programs mix draws from besides the synthesised
// timbres: those of the SoundFont that play in tune (within
// inTuneCents of the table's pitch at every note of the range, as measured
// through the instrument after its retuning) and loudness-matched
// (GmInstrument::loudnessMatched), as the cache file
// (platform/audio/gm_fit_cache) has them. Without FluidSynth or a
// SoundFont there are none, silently. All of it is done on a thread of its
// own at the lowest priority, so that the session starts as fast as
// without it: the library loaded, the file read, and the instrument of
// those programs made (about 0.1 s with TimGM6mb) and handed on when
// ready. Without the file, or with one of another SoundFont or
// FluidSynth, that thread first measures every program (about a minute)
// and writes the file, then hands the instrument on: the programs join
// the session once measured, and the sessions after from their start.

#include <atomic>
#include <functional>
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
  // ready: called on the thread with the instrument, once it is made (not
  // when there is none); it stays the object's.
  GmMixPrograms(const Options& options, std::function<void(GmInstrument*)> ready);
  GmMixPrograms(const GmMixPrograms&) = delete;
  GmMixPrograms& operator=(const GmMixPrograms&) = delete;
  // As stop().
  ~GmMixPrograms();

  // Stops the thread (a measurement after the note it is on, cut short:
  // nothing is written) and waits for it: ready is not called after.
  void stop();
  // Waits for the thread's end (the file written, ready called).
  void finish();
  // What the thread found: the instrument (null when none; read after
  // finish) and whether it measured.
  GmInstrument* instrument() const { return instrument_.get(); }
  bool measured() const { return measured_; }

 private:
  void run(Options options);
  std::optional<std::vector<GmProgramFits>> measureAll(const FluidLibrary& library, const std::string& soundFont,
                                                       const GmFitCacheKey& key, const Options& options);

  std::function<void(GmInstrument*)> ready_;
  std::unique_ptr<GmInstrument> instrument_;
  bool measured_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vorna
