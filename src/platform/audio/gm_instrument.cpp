#include "platform/audio/gm_instrument.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/sound_font.h"
#include "tone/pitch_table.h"
#include "tone/sample_clock.h"
#include "tone/timbre_synth.h"

namespace vorna {
namespace {

constexpr int tuningBank = 0;
constexpr int tuningProgram = 0;
constexpr int velocity = 100;
constexpr int fluidOk = 0;
// The length of the quiz's notes, over which each note's RMS is measured.
constexpr double measuredTicks = 262.0;
// The highest peak a note may have, in unit-RMS numbers: 16-bit full
// scale at the tone generator's level, less a margin for the dither and
// a release overlapping the next note: the limiter's ceiling.
constexpr double peakLimit = 0.9 * 32767.0 / TimbreSynth::level;
// How far over the ceiling a note's peak may be driven (18 dB): further
// and the limiter would flatten more than the attack.
constexpr double deepestLimit = 8.0;
static_assert(GmInstrument::latencySamples == static_cast<std::size_t>(TimbreSynth::latencySamples));

double centsOf(double frequencyHz) { return 6900.0 + 1200.0 * std::log2(frequencyHz / 440.0); }

// The measured pitch is trusted for a correction only this near the
// nominal one: further off, the note has no clear fundamental there (a
// drum, a sound effect) and is left as the SoundFont tunes it.
constexpr double largestCorrectionCents = 30.0;

}  // namespace

// The signal shifted down by nominalHz, its phase in Blackman windows of
// 4096 samples every 256, unwrapped, fitted by a line weighted by each
// window's power.
double gmMeasuredCents(const std::vector<double>& x, double sampleRate, double nominalHz) {
  constexpr std::size_t window = 4096;
  constexpr std::size_t hop = 256;
  if (x.size() < window + 4 * hop) return std::nan("");
  constexpr double pi = 3.14159265358979323846;
  std::vector<double> re(x.size());
  std::vector<double> im(x.size());
  const double w = 2.0 * pi * nominalHz / sampleRate;
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double phase = w * static_cast<double>(n);
    re[n] = x[n] * std::cos(phase);
    im[n] = -x[n] * std::sin(phase);
  }
  std::vector<double> shape(window);
  for (std::size_t n = 0; n < window; ++n) {
    const double a = 2.0 * pi * static_cast<double>(n) / static_cast<double>(window - 1);
    shape[n] = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
  }
  double sw = 0.0, st = 0.0, sp = 0.0, stt = 0.0, stp = 0.0;
  double last = 0.0;
  double unwrapped = 0.0;
  bool first = true;
  for (std::size_t start = 0; start + window <= x.size(); start += hop) {
    double zr = 0.0, zi = 0.0;
    for (std::size_t n = 0; n < window; ++n) {
      zr += shape[n] * re[start + n];
      zi += shape[n] * im[start + n];
    }
    const double power = zr * zr + zi * zi;
    const double phase = std::atan2(zi, zr);
    if (first) {
      unwrapped = phase;
      first = false;
    } else {
      double step = phase - last;
      step -= 2.0 * pi * std::round(step / (2.0 * pi));
      unwrapped += step;
    }
    last = phase;
    const double t = static_cast<double>(start) / sampleRate;
    sw += power;
    st += power * t;
    sp += power * unwrapped;
    stt += power * t * t;
    stp += power * t * unwrapped;
  }
  const double denominator = sw * stt - st * st;
  if (!(sw > 0.0) || !(denominator > 0.0)) return std::nan("");
  const double slope = (sw * stp - st * sp) / denominator;  // radians per second
  const double hz = nominalHz + slope / (2.0 * pi);
  return hz > 0.0 ? 1200.0 * std::log2(hz / nominalHz) : std::nan("");
}

namespace {

// The note's RMS through a limiter at the given gain, over the note.
double limitedRms(const std::vector<double>& note, double gain, PeakLimiter& limiter) {
  limiter.reset();
  double sum = 0.0;
  for (std::size_t n = 0; n < note.size() + PeakLimiter::lookAhead; ++n) {
    const double v = limiter.next(n < note.size() ? gain * note[n] : 0.0);
    if (n >= PeakLimiter::lookAhead) sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(note.size()));
}

}  // namespace

GmInstrument::GmInstrument(const FluidLibrary& library, unsigned sampleRate)
    : fluid_(library), limiter_(peakLimit, static_cast<double>(sampleRate)) {}

GmInstrument::~GmInstrument() {
  if (synth_ != nullptr) fluid_.delete_synth(synth_);
  if (settings_ != nullptr) fluid_.delete_settings(settings_);
}

int GmInstrument::start(int channel, double frequencyHz, double correctionCents) {
  const double cents = centsOf(frequencyHz) - correctionCents;
  const int key = std::clamp(static_cast<int>(std::lround(centsOf(frequencyHz) / 100.0)), 0, 127);
  // The table's notes are tuned at start; only another pitch retunes its
  // key here (FluidSynth then copies its tuning).
  std::array<double, 128>& tuning = programs_[current_].tuning;
  if (tuning[static_cast<std::size_t>(key)] != cents) {
    fluid_.tune_notes(synth_, tuningBank, tuningProgram + static_cast<int>(current_), 1, &key, &cents, 1);
    tuning[static_cast<std::size_t>(key)] = cents;
  }
  fluid_.noteon(synth_, channel, key, velocity);
  return key;
}

bool GmInstrument::silent(const Channel& c) {
  return c.key < 0 && (c.loudEnd == 0 || (c.taken >= c.loudEnd && c.rendered >= c.loudEnd + blockFrames));
}

int GmInstrument::channelForNote() {
  // The silent channel that started a note longest ago; else (every
  // channel still dying away) the one that did, its tail under the note.
  int chosen = -1;
  int oldest = 0;
  for (int c = 0; c < channelCount; ++c) {
    const Channel& channel = channels_[static_cast<std::size_t>(c)];
    if (channel.started < channels_[static_cast<std::size_t>(oldest)].started) oldest = c;
    if (silent(channel) && (chosen < 0 || channel.started < channels_[static_cast<std::size_t>(chosen)].started)) {
      chosen = c;
    }
  }
  if (chosen < 0) return oldest;
  // Every silent channel drops its waiting zeros, so the next block
  // starts at the next sample out, if the channels still sounding have
  // room for that block.
  for (const Channel& channel : channels_) {
    if (!silent(channel) && channel.rendered - channel.taken + blockFrames > queueSize) return chosen;
  }
  for (Channel& channel : channels_) {
    if (silent(channel)) channel.rendered = channel.taken;
  }
  return chosen;
}

void GmInstrument::noteOn(double frequencyHz) {
  noteOff();
  if (!(frequencyHz > 0.0)) return;
  const NoteFit& fit = fitFor(frequencyHz);
  const int c = channelForNote();
  Channel& channel = channels_[static_cast<std::size_t>(c)];
  if (channel.program != current_) {
    // Its last note was another program's: the channel takes this one's
    // preset and tuning (its tail, if any, keeps its own).
    fluid_.program_select(synth_, c, font_, 0, programs_[current_].number - 1);
    fluid_.activate_tuning(synth_, c, tuningBank, tuningProgram + static_cast<int>(current_), 0);
    channel.program = current_;
  }
  channel.gain = fit.gain;
  channel.key = start(c, frequencyHz, fit.cents);
  channel.started = ++notes_;
  sounding_ = c;
}

void GmInstrument::noteOff() {
  if (sounding_ < 0) return;
  Channel& channel = channels_[static_cast<std::size_t>(sounding_)];
  fluid_.noteoff(synth_, sounding_, channel.key);
  channel.key = -1;
  sounding_ = -1;
}

void GmInstrument::renderBlock() {
  std::array<float*, 2 * channelCount> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    block_[i].fill(0.0f);
    out[i] = block_[i].data();
  }
  fluid_.process(synth_, static_cast<int>(blockFrames), 0, nullptr, static_cast<int>(out.size()), out.data());
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    Channel& channel = channels_[c];
    for (std::size_t i = 0; i < blockFrames; ++i) {
      const float v = 0.5f * (block_[2 * c][i] + block_[2 * c + 1][i]);
      channel.queue[(channel.rendered + i) % queueSize] = v;
      if (v != 0.0f) channel.loudEnd = channel.rendered + i + 1;
    }
    channel.rendered += blockFrames;
  }
}

void GmInstrument::addTo(double* out, std::size_t frames) {
  while (frames > 0) {
    // As far as every channel has samples waiting.
    std::size_t n = frames;
    for (const Channel& channel : channels_)
      n = std::min(n, static_cast<std::size_t>(channel.rendered - channel.taken));
    if (n == 0) {
      renderBlock();
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
      double sum = 0.0;
      for (Channel& channel : channels_) {
        sum += channel.gain * static_cast<double>(channel.queue[(channel.taken + i) % queueSize]);
      }
      limiterTail_ = sum != 0.0 ? 0 : limiterTail_ + 1;
      out[i] += limiter_.next(sum);
    }
    for (Channel& channel : channels_) channel.taken += n;
    out += n;
    frames -= n;
  }
}

bool GmInstrument::quiet() const {
  return limiterTail_ > PeakLimiter::lookAhead && fluid_.get_active_voice_count(synth_) == 0 &&
         std::all_of(channels_.begin(), channels_.end(), [](const Channel& c) { return silent(c); });
}

const GmInstrument::NoteFit& GmInstrument::fitFor(double frequencyHz) const {
  static const NoteFit none{};
  double best = std::numeric_limits<double>::infinity();
  const NoteFit* found = &none;
  for (const NoteFit& fit : programs_[current_].fits) {
    const double distance = std::abs(std::log(fit.hz / frequencyHz));
    if (distance < best) {
      best = distance;
      found = &fit;
    }
  }
  return *found;
}

bool GmInstrument::loudnessMatched(double lowestHz, double highestHz) const {
  bool any = false;
  for (const NoteFit& fit : programs_[current_].fits) {
    if (fit.hz < lowestHz || fit.hz > highestHz) continue;
    any = true;
    if (!(std::abs(fit.loudnessDb) <= matchedDb)) return false;
  }
  return any;
}

bool GmInstrument::measureGains(unsigned sampleRate, const std::atomic<bool>* stop) {
  const auto frames = static_cast<std::size_t>(measuredTicks * sampleRate / SampleClockDriver::ticksPerSecond);
  // The pitch is measured past the attack, 50 ms.
  const std::size_t attackFrames = sampleRate / 20;
  std::vector<double> note;
  note.reserve(frames);
  std::vector<double> held;
  held.reserve(frames);
  PeakLimiter limiter(peakLimit, static_cast<double>(sampleRate));
  Program& measured = programs_[current_];
  for (int octave = lowestOctave; octave <= highestOctave; ++octave) {
    for (int semitone = 0; semitone < semitonesPerOctave; ++semitone) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
      const double hz = noteHertz(semitone, octave);
      start(0, hz, 0.0);
      double sum = 0.0;
      double peak = 0.0;
      note.clear();
      held.clear();
      for (std::size_t done = 0; done < frames; done += blockFrames) {
        renderBlock();
        for (std::size_t i = 0; i < blockFrames && done + i < frames; ++i) {
          const double v = 0.5 * (static_cast<double>(block_[0][i]) + static_cast<double>(block_[1][i]));
          sum += v * v;
          peak = std::max(peak, std::abs(v));
          note.push_back(v);
          if (done + i >= attackFrames) held.push_back(v);
        }
      }
      // The SoundFont's own error at this note, taken out by its tuning.
      const double cents = gmMeasuredCents(held, sampleRate, hz);
      const double correction = std::abs(cents) <= largestCorrectionCents ? cents : 0.0;
      const double rms = std::sqrt(sum / static_cast<double>(frames));
      NoteFit fit{hz, 0.0, correction, 0.0};
      if (rms > 1e-6) {
        // Unit RMS; where the peak would then pass the limiter's ceiling,
        // the gain is raised until the limited note reaches unit RMS (its
        // RMS only grows more slowly than the gain, so from below), the
        // peak at most deepestLimit over the ceiling.
        fit.gain = 1.0 / rms;
        double reached = 1.0;
        if (fit.gain * peak > peakLimit) {
          const double highest = deepestLimit * peakLimit / peak;
          fit.gain = std::min(fit.gain, highest);
          for (int round = 0; round < 8; ++round) {
            reached = limitedRms(note, fit.gain, limiter);
            if (std::abs(20.0 * std::log10(reached)) < 0.01 || fit.gain >= highest) break;
            fit.gain = std::min(fit.gain / reached, highest);
          }
          reached = limitedRms(note, fit.gain, limiter);
        }
        fit.loudnessDb = 20.0 * std::log10(reached);
      } else {
        fit.loudnessDb = -std::numeric_limits<double>::infinity();
      }
      measured.fits.push_back(fit);
      // Cut at once, and the voices it leaves rendered away.
      fluid_.all_sounds_off(synth_, 0);
      for (int i = 0; i < 4; ++i) renderBlock();
    }
  }
  // Nothing of the measurement waits to be heard.
  for (Channel& channel : channels_) {
    channel = Channel{};
    channel.program = current_;
  }
  limiter_.reset();
  tuneFits(measured);
  return true;
}

void GmInstrument::tuneFits(Program& program) {
  for (const NoteFit& fit : program.fits) {
    const int key = std::clamp(static_cast<int>(std::lround(centsOf(fit.hz) / 100.0)), 0, 127);
    program.tuning[static_cast<std::size_t>(key)] = centsOf(fit.hz) - fit.cents;
  }
}

bool GmInstrument::activateTuning() {
  for (std::size_t p = 0; p < programs_.size(); ++p) {
    if (fluid_.activate_key_tuning(synth_, tuningBank, tuningProgram + static_cast<int>(p), "vorna",
                                   programs_[p].tuning.data(), 0) != fluidOk) {
      return false;
    }
  }
  for (int c = 0; c < channelCount; ++c) {
    const auto program = static_cast<int>(channels_[static_cast<std::size_t>(c)].program);
    if (fluid_.activate_tuning(synth_, c, tuningBank, tuningProgram + program, 1) != fluidOk) return false;
  }
  return true;
}

GmInstrumentResult GmInstrument::makeSynth(const FluidLibrary& library, const std::string& soundFontPath,
                                           unsigned sampleRate) {
  std::unique_ptr<GmInstrument> instrument(new GmInstrument(library, sampleRate));
  instrument->settings_ = library.new_settings();
  if (instrument->settings_ == nullptr) return {nullptr, "FluidSynth's settings could not be made"};
  FluidLibrary::Settings* settings = instrument->settings_;
  library.settings_setnum(settings, "synth.sample-rate", static_cast<double>(sampleRate));
  library.settings_setint(settings, "synth.reverb.active", 0);
  library.settings_setint(settings, "synth.chorus.active", 0);
  library.settings_setint(settings, "synth.cpu-cores", 1);
  library.settings_setint(settings, "synth.threadsafe-api", 0);
  library.settings_setnum(settings, "synth.gain", 1.0);
  // Each channel its own output.
  if (library.settings_setint(settings, "synth.audio-channels", GmInstrument::channelCount) != fluidOk ||
      library.settings_setint(settings, "synth.audio-groups", GmInstrument::channelCount) != fluidOk) {
    return {nullptr, "FluidSynth's outputs could not be set"};
  }
  instrument->synth_ = library.new_synth(settings);
  if (instrument->synth_ == nullptr) return {nullptr, "FluidSynth's synthesiser could not be made"};
  instrument->font_ = library.sfload(instrument->synth_, soundFontPath.c_str(), 1);
  if (instrument->font_ < 0) return {nullptr, "the SoundFont " + soundFontPath + " cannot be loaded by FluidSynth"};
  return {std::move(instrument), ""};
}

GmInstrumentResult makeGmInstrument(const FluidLibrary& library, const std::string& soundFontPath, int program,
                                    unsigned sampleRate, const std::atomic<bool>* stop) {
  if (program < lowestGmProgram || program > highestGmProgram) {
    return {nullptr, "General MIDI programs are 1 to 128, not " + std::to_string(program)};
  }
  GmInstrumentResult made = GmInstrument::makeSynth(library, soundFontPath, sampleRate);
  if (!made.instrument) return made;
  GmInstrument& instrument = *made.instrument;
  for (int channel = 0; channel < GmInstrument::channelCount; ++channel) {
    if (library.program_select(instrument.synth_, channel, instrument.font_, 0, program - 1) != fluidOk) {
      return {nullptr, "the SoundFont " + soundFontPath + " has no General MIDI program " + std::to_string(program)};
    }
  }
  // Equal temperament to begin with; each note retunes its own key.
  GmInstrument::Program& only = instrument.programs_.emplace_back();
  only.number = program;
  for (std::size_t key = 0; key < only.tuning.size(); ++key) only.tuning[key] = 100.0 * static_cast<double>(key);
  if (!instrument.activateTuning()) return {nullptr, "FluidSynth's tuning could not be set"};
  if (!instrument.measureGains(sampleRate, stop)) return {nullptr, "the measurement was stopped"};
  // Every note of the table at its measured pitch.
  if (!instrument.activateTuning()) return {nullptr, "FluidSynth's tuning could not be set"};
  return made;
}

GmInstrumentResult makeGmMixInstrument(const FluidLibrary& library, const std::string& soundFontPath,
                                       const std::vector<GmProgramFits>& programs, unsigned sampleRate) {
  if (programs.empty() || programs.size() > 128) return {nullptr, "no General MIDI programs to play"};
  GmInstrumentResult made = GmInstrument::makeSynth(library, soundFontPath, sampleRate);
  if (!made.instrument) return made;
  GmInstrument& instrument = *made.instrument;
  for (const GmProgramFits& fits : programs) {
    if (fits.program < lowestGmProgram || fits.program > highestGmProgram || fits.fits.empty()) {
      return {nullptr, "a General MIDI program's measurement is not usable"};
    }
    GmInstrument::Program& program = instrument.programs_.emplace_back();
    program.number = fits.program;
    program.fits = fits.fits;
    for (std::size_t key = 0; key < program.tuning.size(); ++key) {
      program.tuning[key] = 100.0 * static_cast<double>(key);
    }
    instrument.tuneFits(program);
  }
  for (int channel = 0; channel < GmInstrument::channelCount; ++channel) {
    if (library.program_select(instrument.synth_, channel, instrument.font_, 0, programs.front().program - 1) !=
        fluidOk) {
      return {nullptr, "the SoundFont " + soundFontPath + " has no General MIDI program " +
                           std::to_string(programs.front().program)};
    }
  }
  if (!instrument.activateTuning()) return {nullptr, "FluidSynth's tuning could not be set"};
  return made;
}

GmInstrumentResult openGmInstrument(int program, const std::optional<std::string>& soundFontSetting,
                                    unsigned sampleRate, const std::string& libraryName) {
  const FluidLibraryResult& library = fluidLibrary(libraryName);
  if (library.library == nullptr) return {nullptr, library.error};
  const SoundFontResult font = findSoundFont(soundFontSetting);
  if (!font.path) return {nullptr, font.error};
  return makeGmInstrument(*library.library, *font.path, program, sampleRate);
}

}  // namespace vorna
