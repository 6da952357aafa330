#pragma once
// Measurements on rendered or recorded 16-bit audio, for the tone and
// platform tests: pitch from fitted zero crossings, the worst alias line of
// a long note, the fractional time at which a signal crosses a level, and
// the stretches of sound in a recording.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorna::test {

// The frequency of a periodic signal from a least-squares line through the
// times of its rising zero crossings (linearly interpolated). A crossing
// counts only after the signal has been below -threshold. 0 when fewer than
// three crossings are found.
double fittedFrequency(const std::int16_t* samples, std::size_t count, double sampleRate, double threshold = 1000.0);

// The frequency of the component near nominalHz from the slope of its
// phase: the phase at nominalHz in Blackman-Harris windows of 4096
// samples every 512, unwrapped, fitted by a line weighted by each window's
// power. Harmonics, other partials and a decay do not disturb it.
double phaseSlopeFrequency(const std::int16_t* samples, std::size_t count, double sampleRate, double nominalHz);

// Cents from reference to measured.
double centsBetween(double measured, double reference);

// The mean power of the samples in dB (re one unit squared); -inf for
// silence.
double rmsDb(const std::int16_t* samples, std::size_t count);

struct AliasReport {
  double fundamentalDb = 0.0;  // the fundamental's peak, dB re full scale
  double worstLineDb = 0.0;    // the strongest line that is no harmonic, dB re the fundamental
  double worstLineHz = 0.0;
};

// A Blackman-Harris (4-term) windowed FFT over the largest power of two of
// samples that fits in count; every bin below maxHz is inspected except
// DC and guardHz around each multiple of the fundamental.
AliasReport measureAliases(const std::int16_t* samples, std::size_t count, double sampleRate, double fundamentalHz,
                           double maxHz = 20000.0, double guardHz = 20.0);

// As measureAliases, but the lines expected are the given frequencies
// (guardHz around each) instead of the multiples of the fundamental, which
// is the first of them.
AliasReport measureAliasesBesides(const std::int16_t* samples, std::size_t count, double sampleRate,
                                  const std::vector<double>& linesHz, double maxHz = 20000.0, double guardHz = 20.0);

// The first fractional sample index in [from, to) at which the signal
// passes through level (from either side), or -1 when it never does.
double firstCrossing(const std::int16_t* samples, std::size_t from, std::size_t to, double level);

// Stretches of sound: from the first to the last sample above level, with
// quiet stretches shorter than joinBelow samples taken as part of the sound
// (a square wave passes through zero at every edge).
struct SoundStretch {
  std::size_t start;
  std::size_t length;
};
std::vector<SoundStretch> soundStretches(const std::vector<std::int16_t>& samples, int level = 1000,
                                         std::size_t joinBelow = 40);

}  // namespace vorna::test
