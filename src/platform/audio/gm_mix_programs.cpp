#include "platform/audio/gm_mix_programs.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/sound_font.h"
#include "tone/pitch_table.h"
#include "tone/sample_clock.h"

namespace vorna {
namespace {

// The quiz's note, and the attack left out of its pitch (50 ms, and twice
// that: a program of detuned layers measures a little differently in each).
constexpr double measuredTicks = 262.0;
constexpr double attackSeconds = 0.05;
// A released note is let die away for at most this long.
constexpr double longestTailSeconds = 10.0;

// The calling thread only, as idle as the system allows.
void lowestPriority() {
  sched_param none{};
  ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &none);
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

}  // namespace

GmMeasuredProgram measureGmProgram(const FluidLibrary& library, const std::string& soundFontPath, int program,
                                   unsigned sampleRate, const std::atomic<bool>* stop) {
  GmMeasuredProgram measured;
  measured.program = program;
  GmInstrumentResult made = makeGmInstrument(library, soundFontPath, program, sampleRate, stop);
  if (!made.instrument) return measured;
  GmInstrument& gm = *made.instrument;
  const double lowestHz = noteHertz(0, gmMixLowestOctave);
  const double highestHz = noteHertz(semitonesPerOctave - 1, gmMixHighestOctave);
  if (!gm.loudnessMatched(lowestHz * 0.999, highestHz * 1.001)) return measured;
  const auto frames = static_cast<std::size_t>(measuredTicks * sampleRate / SampleClockDriver::ticksPerSecond);
  const auto attack = static_cast<std::size_t>(attackSeconds * sampleRate);
  std::vector<double> out(GmInstrument::latencySamples + frames);
  std::vector<double> held;
  std::array<double, Instrument::maxFrames> tail{};
  for (int octave = gmMixLowestOctave; octave <= gmMixHighestOctave; ++octave) {
    for (int semitone = 0; semitone < semitonesPerOctave; ++semitone) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) return measured;
      // The note as the session would hear it after the retuning.
      const double hz = noteHertz(semitone, octave);
      std::fill(out.begin(), out.end(), 0.0);
      gm.noteOn(hz);
      for (std::size_t done = 0; done < out.size(); done += Instrument::maxFrames) {
        gm.addTo(out.data() + done, std::min(Instrument::maxFrames, out.size() - done));
      }
      gm.noteOff();
      for (double t = 0.0; !gm.quiet() && t < longestTailSeconds; t += Instrument::maxFrames / double(sampleRate)) {
        gm.addTo(tail.data(), tail.size());
      }
      for (const std::size_t from : {attack, 2 * attack}) {
        held.assign(out.begin() + static_cast<std::ptrdiff_t>(GmInstrument::latencySamples + from), out.end());
        const double cents = gmMeasuredCents(held, sampleRate, hz);
        if (!(std::abs(cents) <= inTuneCents)) return measured;
      }
    }
  }
  measured.passed = true;
  measured.fits = gm.fits();
  return measured;
}

GmMixPrograms::GmMixPrograms(const Options& options, std::function<void(GmInstrument*)> ready)
    : ready_(std::move(ready)), thread_(&GmMixPrograms::run, this, options) {}

GmMixPrograms::~GmMixPrograms() { stop(); }

void GmMixPrograms::stop() {
  stop_.store(true, std::memory_order_relaxed);
  // Out of the idle class, so that a busy machine does not hold the end
  // up while it reaches its next note (its nice value stays the lowest).
  if (thread_.joinable()) {
    sched_param none{};
    ::pthread_setschedparam(thread_.native_handle(), SCHED_OTHER, &none);
  }
  finish();
}

void GmMixPrograms::finish() {
  if (thread_.joinable()) thread_.join();
}

void GmMixPrograms::run(Options options) {
  lowestPriority();
  try {
    const FluidLibraryResult& library = fluidLibrary(options.libraryName);
    if (library.library == nullptr) return;
    const SoundFontResult font = options.soundFontCandidates.empty()
                                     ? findSoundFont(options.soundFontSetting)
                                     : findSoundFont(options.soundFontSetting, options.soundFontCandidates);
    // Without a file to keep them in, they would be measured every session.
    if (!font.path || !options.cachePath) return;
    const std::optional<GmFitCacheKey> key = gmFitCacheKey(*font.path, library.library->version_str());
    if (!key) return;
    std::optional<std::vector<GmProgramFits>> passed;
    const GmFitCacheRead read = readGmFitCache(*options.cachePath, *key);
    if (read.status == GmFitCacheRead::Status::found) {
      passed.emplace();
      for (const GmMeasuredProgram& p : read.programs) {
        if (p.passed) passed->push_back({p.program, p.fits});
      }
    } else {
      passed = measureAll(*library.library, *font.path, *key, options);
    }
    if (!passed || passed->empty() || stop_.load(std::memory_order_relaxed)) return;
    instrument_ = makeGmMixInstrument(*library.library, *font.path, *passed, options.sampleRate).instrument;
    if (instrument_ && ready_ && !stop_.load(std::memory_order_relaxed)) ready_(instrument_.get());
  } catch (...) {
    // Only memory can run out: the session goes on without them.
  }
}

std::optional<std::vector<GmProgramFits>> GmMixPrograms::measureAll(const FluidLibrary& library,
                                                                    const std::string& soundFont,
                                                                    const GmFitCacheKey& key, const Options& options) {
  measured_ = true;
  std::vector<GmMeasuredProgram> programs;
  for (int program = lowestGmProgram; program <= options.lastProgram; ++program) {
    programs.push_back(measureGmProgram(library, soundFont, program, options.sampleRate, &stop_));
    // Cut short: nothing is kept, and the next session measures again.
    if (stop_.load(std::memory_order_relaxed)) return std::nullopt;
  }
  writeGmFitCache(*options.cachePath, key, programs);
  std::vector<GmProgramFits> passed;
  for (GmMeasuredProgram& p : programs) {
    if (p.passed) passed.push_back({p.program, std::move(p.fits)});
  }
  return passed;
}

}  // namespace vorna
