/*
 * Gives each note to one of three sources, the square synthesiser, a pool of voices or an outside
 * instrument, and sums them into 16-bit samples. Outside the plain square timbre, setFrequency
 * first lets go of whatever sounds and then starts the new note, so render may find several notes
 * fading at once. instrumentSounding_ links the two: a note sets it, and render clears it once the
 * instrument is quiet.
 */
#include "tone/timbre_synth.h"

#include <algorithm>
#include <cmath>

namespace vorna {

// The lowest bit of the seed is forced to 1 because xorshift never leaves a state of 0; seeds 2
// and 3 therefore draw alike.
TimbreSynth::TimbreSynth(double sampleRate, Timbre timbre, std::uint64_t mixSeed)
    : sampleRate_(sampleRate), timbre_(timbre), square_(sampleRate), mixRandom_(mixSeed | 1u) {
  voices_.reserve(voiceCount);
  for (std::size_t i = 0; i < voiceCount; ++i) voices_.emplace_back(sampleRate);
}

void TimbreSynth::setTimbre(Timbre timbre, std::uint64_t mixSeed) {
  timbre_ = timbre;
  mixRandom_ = mixSeed | 1u;
  // Mix's first draw is other than the last note's timbre.
  const auto* last = std::find(soundingTimbres.begin(), soundingTimbres.end(), noteTimbre_);
  // After a gm note the search finds nothing, and index 0, the square, is the choice left out of
  // the first draw.
  mixChoice_ = last != soundingTimbres.end() ? static_cast<std::size_t>(last - soundingTimbres.begin()) : 0;
}

void TimbreSynth::setDither(bool on) {
  dither_ = on;
  square_.setDither(on);
}

bool TimbreSynth::quiet() const {
  if (!square_.quiet()) return false;
  // The flag is set only after a noteOn, and the pointer is not tested again: the instrument must
  // not be set to null while its note sounds.
  if (instrumentSounding_ && !instrument_->quiet()) return false;
  return std::none_of(voices_.begin(), voices_.end(), [](const TimbreVoice& v) { return v.active(); });
}

std::size_t TimbreSynth::drawMixChoice() {
  // xorshift64*; a choice other than the last note's, all others alike.
  mixRandom_ ^= mixRandom_ >> 12;
  mixRandom_ ^= mixRandom_ << 25;
  mixRandom_ ^= mixRandom_ >> 27;
  const std::uint64_t r = (mixRandom_ * 0x2545F4914F6CDD1Du) >> 32;
  const std::size_t programs = instrument_ != nullptr ? instrument_->programCount() : 0;
  const std::size_t others = soundingTimbres.size() + programs - 1;
  const std::size_t k = static_cast<std::size_t>(r % others);
  // Steps over the last choice. With 6 timbres and 2 programs k runs from 0 to 6; after choice 3,
  // a k of 2 stays 2, 3 becomes 4 and 6 becomes 7.
  return k < mixChoice_ ? k : k + 1;
}

void TimbreSynth::setFrequency(double frequencyHz) {
  if (frequencyHz < 0.0 || !std::isfinite(frequencyHz) || frequencyHz >= sampleRate_ / 2.0) frequencyHz = 0.0;
  // This path releases no voices, and so relies on the timbre being changed only in silence.
  if (timbre_ == Timbre::square) {
    square_.setFrequency(frequencyHz);
    frequency_ = square_.frequency();
    noteTimbre_ = Timbre::square;
    noteProgram_ = 0;
    return;
  }
  if (square_.frequency() != 0.0) square_.setFrequency(0.0);
  // Does nothing to a voice that is idle or already released, so a fade under way is not begun
  // again.
  for (TimbreVoice& voice : voices_) voice.release();
  if (instrumentSounding_) instrument_->noteOff();
  frequency_ = frequencyHz;
  // Silence keeps noteTimbre_ and noteProgram_ as the last note left them.
  if (frequencyHz == 0.0) return;
  noteProgram_ = 0;
  if (timbre_ == Timbre::gm) {
    noteTimbre_ = Timbre::gm;
    if (instrument_ != nullptr) {
      noteProgram_ = instrument_->programNumber(0);
      instrument_->noteOn(frequencyHz);
      instrumentSounding_ = true;
    }
    return;
  }
  if (timbre_ == Timbre::mix) {
    mixChoice_ = drawMixChoice();
    // Reached only with an instrument, since without one the draw stays below 6. Choice 8 is the
    // program at index 2.
    if (mixChoice_ >= soundingTimbres.size()) {
      const std::size_t program = mixChoice_ - soundingTimbres.size();
      noteTimbre_ = Timbre::gm;
      noteProgram_ = instrument_->programNumber(program);
      instrument_->selectProgram(program);
      instrument_->noteOn(frequencyHz);
      instrumentSounding_ = true;
      return;
    }
    noteTimbre_ = soundingTimbres[mixChoice_];
  } else {
    noteTimbre_ = timbre_;
  }
  // A free voice, else the one that has been fading longest (still
  // fading while three newer notes have started: at most a few ms left).
  TimbreVoice* chosen = nullptr;
  for (TimbreVoice& voice : voices_) {
    if (!voice.active()) {
      chosen = &voice;
      break;
    }
  }
  if (!chosen) {
    // Restarting the voice cuts off what is left of its fade; steal_ then moves round the pool.
    chosen = &voices_[steal_];
    steal_ = (steal_ + 1) % voices_.size();
  }
  chosen->start(noteTimbre_, frequencyHz);
}

double TimbreSynth::nextDither() {
  // As the square's: xorshift64*, two 16-bit halves summed, (-1, 1).
  ditherRandom_ ^= ditherRandom_ >> 12;
  ditherRandom_ ^= ditherRandom_ << 25;
  ditherRandom_ ^= ditherRandom_ >> 27;
  const std::uint64_t r = ditherRandom_ * 0x2545F4914F6CDD1Du;
  const auto sum = static_cast<std::int32_t>((r >> 48) + ((r >> 32) & 0xFFFFu)) - 65535;
  return static_cast<double>(sum) * (1.0 / 65536.0);
}

void TimbreSynth::render(std::int16_t* out, std::size_t frames) {
  // Cleared before the test below, so that the square gets its direct path back once the
  // instrument has faded.
  if (instrumentSounding_ && instrument_->quiet()) instrumentSounding_ = false;
  if (timbre_ == Timbre::square && !instrumentSounding_ &&
      std::none_of(voices_.begin(), voices_.end(), [](const TimbreVoice& v) { return v.active(); })) {
    square_.render(out, frames);
    return;
  }
  // Another timbre, or the square again while the last notes of another
  // still fade: the square's own samples and the voices' summed.
  while (frames > 0) {
    // sum_ holds one block: 600 frames go as 256, 256 and 88.
    const std::size_t n = std::min(frames, block);
    std::fill(sum_.begin(), sum_.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
    for (TimbreVoice& voice : voices_) {
      if (voice.active()) voice.addTo(sum_.data(), n);
    }
    if (instrumentSounding_) instrument_->addTo(sum_.data(), n);
    // Overwrites out, so it must come before the sum is added. It runs even when the square is
    // silent, to let its last edges leave and its position move on.
    square_.render(out, n);
    for (std::size_t i = 0; i < n; ++i) {
      // Leaves the square's finished sample as it is, so silence stays exactly 0 and takes no
      // dither.
      if (sum_[i] == 0.0) continue;
      const double value = static_cast<double>(out[i]) + level * sum_[i];
      const double shifted = value + (dither_ ? nextDither() : 0.0) + 32768.5;
      // Without dither, a value of -1.2 becomes 32767.3, is cut to 32767 and comes out as -1; a
      // value of 40000 is held at 65535 and comes out as 32767.
      const double clamped = shifted < 0.0 ? 0.0 : shifted > 65535.0 ? 65535.0 : shifted;
      out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(clamped) - 32768);
    }
    out += n;
    frames -= n;
  }
}

}  // namespace vorna
