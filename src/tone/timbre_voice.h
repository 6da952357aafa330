#pragma once
// One note of a synthesised timbre other than the quiz's square: a sine,
// a band-limited triangle, sawtooth or square, a plucked string or a
// struck string. A voice adds its samples, as plain numbers at unit RMS
// over the quiz's note, to a buffer; TimbreSynth scales, sums, dithers and
// rounds them.
//
// Every voice runs latencySamples behind the sample at which it is told
// to start or stop, as the square does, so that a note's length is the
// same in every timbre: its attack begins latencySamples after start(),
// its release latencySamples after release(), both a raised cosine of
// the same length, so the note is exactly as long between its
// half-amplitude points as between the two calls.
//
// Pure: no threads, no clock, no device; nothing is allocated after
// construction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tone/band_limited_step.h"
#include "tone/timbre.h"

namespace vorna {

class TimbreVoice {
 public:
  static constexpr int latencySamples = BandLimitedStep::halfWidth;
  // The attack and the release, each this long.
  static constexpr double envelopeSeconds = 0.001;
  // The length of note the loudness of a decaying timbre is matched over:
  // the quiz's note, 262 ticks of 1/600 s.
  static constexpr double referenceNoteSeconds = 262.0 / 600.0;
  // The lowest pitch a plucked string is sounded at (its delay line).
  static constexpr double lowestPluckHz = 16.0;
  // Partials of the struck string at most.
  static constexpr int maxPartials = 8;
  // No partial lies above this share of the sample rate.
  static constexpr double highestPartialShare = 0.45;

  explicit TimbreVoice(double sampleRate);

  // Starts a note of the timbre (not square's own generator, not mix) at
  // frequencyHz from the next sample rendered, replacing whatever the
  // voice played.
  void start(Timbre timbre, double frequencyHz);
  // Begins the release: latencySamples later the note fades out.
  void release();
  // True while the voice adds anything.
  bool active() const { return active_; }
  // True once release() has been called for the note sounding.
  bool releasing() const { return releaseIn_ >= 0; }
  Timbre timbre() const { return timbre_; }
  double frequency() const { return frequency_; }

  // Adds the next frames samples to out.
  void addTo(double* out, std::size_t frames);

  // The struck string's partial frequencies for a note (for the tests'
  // alias measurement): n f sqrt((1 + B n^2) / (1 + B)), those below
  // highestPartialShare of the rate.
  static std::vector<double> pianoPartials(double frequencyHz, double sampleRate);
  // The plucked string's resonances below highestPartialShare of the rate.
  static std::vector<double> pluckPartials(double frequencyHz, double sampleRate);

  // The plucked string's loop for a note.
  struct PluckDesign {
    std::size_t delay = 0;   // whole samples
    double allpass = 0.0;    // the allpass's coefficient
    double lossShare = 0.0;  // s of the one-zero filter (1 - s) + s z^-1
    double lossGain = 1.0;
  };
  static PluckDesign designPluck(double frequencyHz, double sampleRate);

 private:
  static constexpr std::size_t ringSize = 128;  // above the step's taps
  static constexpr std::size_t ringMask = ringSize - 1;

  static int pianoPartialsInto(double frequencyHz, double sampleRate, std::array<double, maxPartials>& into);
  double envelope();
  double nextStepWave();
  void startStepWave();
  void startPluck();
  void startPiano();
  double nextPluck();
  double nextPiano();

  const BandLimitedStep& step_;
  double sampleRate_;
  int envelopeLength_;
  Timbre timbre_ = Timbre::sine;
  double frequency_ = 0.0;
  bool active_ = false;
  int startIn_ = 0;     // samples until a zero-latency voice starts
  int releaseIn_ = -1;  // samples until the release begins; -1: none asked
  int attackDone_ = 0;  // samples of attack gone
  int releaseDone_ = 0;
  std::uint64_t position_ = 0;  // samples since start()

  // The sine: a rotating unit vector.
  double re_ = 1.0, im_ = 0.0, stepRe_ = 1.0, stepIm_ = 0.0;

  // The band-limited waves: naive samples and step corrections, emitted
  // latencySamples behind (triangle: the integral of a band-limited
  // square).
  double phase_ = 0.0;
  double increment_ = 0.0;
  double level_ = 0.0;  // the square's level now
  double integral_ = 0.0;
  double integralScale_ = 0.0;
  double leak_ = 1.0;
  std::array<double, ringSize> naive_{};
  std::array<float, ringSize> residual_{};

  // The plucked string: a delay line, a first-order allpass for the
  // fraction of a sample, a one-zero loss filter.
  std::vector<double> line_;
  std::size_t delay_ = 0;
  std::size_t write_ = 0;
  double allpass_ = 0.0;  // its coefficient
  double allpassIn_ = 0.0, allpassOut_ = 0.0;
  double lossGain_ = 1.0, lossShare_ = 0.0, lossPrevious_ = 0.0;
  double pluckScale_ = 1.0;
  std::uint64_t pluckEnd_ = 0;        // the sample from which the string is still
  std::array<double, 5> highPass_{};  // b0 b1 b2 a1 a2
  std::array<double, 2> highPassState_{};

  // The struck string: a decaying resonator per partial (its last two
  // samples and coefficients), and a hammer share that fades within
  // milliseconds.
  // Partials in pairs, two to a vector register (GCC's and Clang's vector
  // extension), so that the resonators run side by side.
  using Pair = double __attribute__((vector_size(16)));
  static constexpr int pairs = maxPartials / 2;
  int partials_ = 0;
  std::array<Pair, pairs> pY1_{}, pY2_{}, pC1_{}, pC2_{}, pBody_{}, pHammer_{};
  double hammer_ = 0.0, hammerDecay_ = 0.0;
};

}  // namespace vorna
