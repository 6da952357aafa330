#include "tone/timbre_voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tone/square_edges.h"

namespace vorna {
namespace {

constexpr double pi = std::numbers::pi;

// The mean of e^(-lambda t) over 0 <= t < length.
double meanDecay(double lambda, double length) {
  const double x = lambda * length;
  if (x < 1e-9) return 1.0;
  return -std::expm1(-x) / x;
}

// The struck string's stretch: B of n f sqrt((1 + B n^2) / (1 + B)),
// slight, growing gently up the range.
double pianoStretch(double frequencyHz) { return 3e-4 * std::sqrt(frequencyHz / 262.0); }

}  // namespace

TimbreVoice::TimbreVoice(double sampleRate)
    : step_(BandLimitedStep::shared()),
      sampleRate_(sampleRate),
      envelopeLength_(std::max(1, static_cast<int>(std::lround(envelopeSeconds * sampleRate)))),
      line_(static_cast<std::size_t>(std::ceil(sampleRate / lowestPluckHz)) + 4, 0.0) {}

int TimbreVoice::pianoPartialsInto(double frequencyHz, double sampleRate, std::array<double, maxPartials>& into) {
  const double b = pianoStretch(frequencyHz);
  int count = 0;
  for (int n = 1; n <= maxPartials; ++n) {
    const double hz = n * frequencyHz * std::sqrt((1.0 + b * n * n) / (1.0 + b));
    if (hz >= highestPartialShare * sampleRate) break;
    into[static_cast<std::size_t>(count++)] = hz;
  }
  return count;
}

std::vector<double> TimbreVoice::pianoPartials(double frequencyHz, double sampleRate) {
  std::array<double, maxPartials> partials{};
  const int count = pianoPartialsInto(frequencyHz, sampleRate, partials);
  return {partials.begin(), partials.begin() + count};
}

void TimbreVoice::start(Timbre timbre, double frequencyHz) {
  timbre_ = timbre;
  frequency_ = frequencyHz;
  active_ = true;
  position_ = 0;
  startIn_ = latencySamples;
  releaseIn_ = -1;
  attackDone_ = 0;
  releaseDone_ = 0;
  switch (timbre) {
    case Timbre::sine: {
      const double w = 2.0 * pi * frequencyHz / sampleRate_;
      re_ = 1.0;
      im_ = 0.0;
      stepRe_ = std::cos(w);
      stepIm_ = std::sin(w);
      break;
    }
    case Timbre::square:
    case Timbre::triangle:
    case Timbre::sawtooth: startStepWave(); break;
    case Timbre::pluck: startPluck(); break;
    case Timbre::piano: startPiano(); break;
    case Timbre::mix:
    case Timbre::gm: active_ = false; break;
  }
}

void TimbreVoice::release() {
  if (active_ && releaseIn_ < 0) releaseIn_ = latencySamples;
}

double TimbreVoice::envelope() {
  // Called once per sample, the voice's output sample position_.
  double gain = 1.0;
  if (position_ < static_cast<std::uint64_t>(latencySamples)) {
    gain = 0.0;
  } else if (attackDone_ < envelopeLength_) {
    gain = 0.5 - 0.5 * std::cos(pi * attackDone_ / envelopeLength_);
    ++attackDone_;
  }
  if (releaseIn_ > 0) {
    --releaseIn_;
  } else if (releaseIn_ == 0) {
    if (releaseDone_ >= envelopeLength_) {
      active_ = false;
      return 0.0;
    }
    gain *= 0.5 + 0.5 * std::cos(pi * releaseDone_ / envelopeLength_);
    ++releaseDone_;
  }
  return gain;
}

// ---- The band-limited waves ------------------------------------------

void TimbreVoice::startStepWave() {
  naive_.fill(0.0);
  residual_.fill(0.0f);
  increment_ = frequency_ / sampleRate_;
  integral_ = 0.0;
  // The integral of a unit square at f rises 1 in a quarter cycle.
  integralScale_ = 4.0 * increment_;
  // A leak far below the lowest note keeps rounding from piling up.
  leak_ = 1.0 - 2.0 * pi * 1.0 / sampleRate_;
  if (timbre_ == Timbre::sawtooth) {
    // Starts at its zero: nothing jumps at the onset.
    phase_ = 0.5;
    level_ = 0.0;
    return;
  }
  // The square (the triangle's integrand from a quarter cycle in, so that
  // its integral swings evenly about zero) starts with a step at sample 0.
  phase_ = timbre_ == Timbre::triangle ? 0.25 : 0.0;
  level_ = 1.0;
  const std::uint64_t first = position_ - BandLimitedStep::halfWidth + 1;
  step_.addResidual(0.0, 1.0, residual_.data(), ringSize, static_cast<std::size_t>(first & ringMask));
}

double TimbreVoice::nextStepWave() {
  const std::size_t now = static_cast<std::size_t>(position_ & ringMask);
  const std::uint64_t first = position_ - BandLimitedStep::halfWidth + 1;
  auto edge = [&](double used, double delta) {
    step_.addResidual(used, delta, residual_.data(), ringSize, static_cast<std::size_t>(first & ringMask));
  };
  if (timbre_ == Timbre::sawtooth) {
    naive_[now] = 1.0 - 2.0 * phase_;
    const double next = phase_ + increment_;
    if (next >= 1.0) {
      double used = (1.0 - phase_) / increment_;
      if (used >= 1.0) used = std::nextafter(1.0, 0.0);
      edge(used, 2.0);
      phase_ = next - 1.0;
    } else {
      phase_ = next;
    }
  } else {
    // The square's level at this sample: before the onset 0, then +-1.
    naive_[now] = position_ == 0 ? 0.0 : level_;
    stepSquarePeriod(phase_, increment_, level_, edge);
  }
  // The sample halfWidth behind: no later step touches it any more.
  const std::size_t slot = static_cast<std::size_t>((position_ - BandLimitedStep::halfWidth) & ringMask);
  const double settled = naive_[slot] + static_cast<double>(residual_[slot]);
  naive_[slot] = 0.0;
  residual_[slot] = 0.0f;
  if (timbre_ != Timbre::triangle) return timbre_ == Timbre::square ? settled : std::sqrt(3.0) * settled;
  integral_ = leak_ * integral_ + integralScale_ * settled;
  return std::sqrt(3.0) * integral_;
}

// ---- The plucked string ------------------------------------------------

namespace {

// The plucked string's fundamental dies away by 60 dB in this time.
double designT60(double frequencyHz) { return 2.5 * std::pow(131.0 / frequencyHz, 0.2); }

// The one-zero loss filter (1 - s) + s z^-1: its gain and phase lag.
double lossFilterGain(double share, double omega) {
  return std::hypot((1.0 - share) + share * std::cos(omega), share * std::sin(omega));
}
double lossFilterLag(double share, double omega) {
  return std::atan2(share * std::sin(omega), (1.0 - share) + share * std::cos(omega));
}
// The first-order allpass (c + z^-1) / (1 + c z^-1): its phase lag.
double allpassLag(double c, double omega) { return 2.0 * std::atan((1.0 - c) / (1.0 + c) * std::tan(omega / 2.0)); }

}  // namespace

TimbreVoice::PluckDesign TimbreVoice::designPluck(double frequencyHz, double sampleRate) {
  PluckDesign d;
  const double period = sampleRate / frequencyHz;  // samples
  const double w = 2.0 * pi * frequencyHz / sampleRate;
  // The fundamental dies away by 60 dB in t60; half its loss per period
  // comes from the one-zero filter (the string's damping of its upper
  // partials, more the higher they are), the rest from a plain gain.
  const double t60 = designT60(frequencyHz);
  const double perPeriod = std::pow(10.0, -3.0 / (t60 * frequencyHz));
  const double filterLoss = 0.5 * (1.0 - perPeriod * perPeriod);
  const double product = filterLoss / (2.0 * (1.0 - std::cos(w)));
  d.lossShare = product >= 0.25 ? 0.5 : 0.5 * (1.0 - std::sqrt(1.0 - 4.0 * product));
  d.lossGain = perPeriod / lossFilterGain(d.lossShare, w);
  // The loop's delay at the fundamental is exactly one period: whole
  // samples, the filter's phase delay, and the allpass's for the rest.
  const double filterDelay = lossFilterLag(d.lossShare, w) / w;
  double whole = std::floor(period - filterDelay - 0.5);
  double fraction = period - filterDelay - whole;
  // The allpass is stable only while the fraction's phase stays under a
  // quarter turn at the fundamental: near the top of the band a whole
  // sample more goes to the line instead.
  if (fraction * w / 2.0 >= 0.95 * pi / 2.0 && fraction > 1.0) {
    whole += 1.0;
    fraction -= 1.0;
  }
  d.delay = static_cast<std::size_t>(whole);
  const double r = std::tan(fraction * w / 2.0) / std::tan(w / 2.0);
  d.allpass = (1.0 - r) / (1.0 + r);
  return d;
}

std::vector<double> TimbreVoice::pluckPartials(double frequencyHz, double sampleRate) {
  // Where the loop's phase lag is a whole number of turns: the fundamental
  // exactly, the others a little off their harmonics (the allpass and the
  // filter do not delay every frequency alike).
  const PluckDesign d = designPluck(frequencyHz, sampleRate);
  std::vector<double> partials;
  const double w0 = 2.0 * pi * frequencyHz / sampleRate;
  for (int k = 1; k * frequencyHz < highestPartialShare * sampleRate; ++k) {
    auto lag = [&](double omega) {
      return omega * static_cast<double>(d.delay) + allpassLag(d.allpass, omega) + lossFilterLag(d.lossShare, omega) -
             2.0 * pi * k;
    };
    double omega = k * w0;
    for (int i = 0; i < 30; ++i) {
      const double h = 1e-7;
      const double slope = (lag(omega + h) - lag(omega - h)) / (2.0 * h);
      omega -= lag(omega) / slope;
    }
    partials.push_back(omega * sampleRate / (2.0 * pi));
  }
  return partials;
}

void TimbreVoice::startPluck() {
  if (frequency_ < lowestPluckHz) {
    active_ = false;
    return;
  }
  const PluckDesign design = designPluck(frequency_, sampleRate_);
  if (!(std::abs(design.allpass) < 1.0) || design.delay == 0) {
    // No stable loop so close to half the rate: the note is silent.
    active_ = false;
    return;
  }
  const double period = sampleRate_ / frequency_;  // samples
  const double w = 2.0 * pi * frequency_ / sampleRate_;
  delay_ = design.delay;
  allpass_ = design.allpass;
  lossShare_ = design.lossShare;
  lossGain_ = design.lossGain;
  auto filterAt = [&](double omega) { return lossFilterGain(lossShare_, omega); };

  // The pluck: the string set going as if the wave had always run, its
  // partials falling as n^-2, more above 4 kHz, shaped by the point
  // plucked (the signs of sin(n pi p) keep them from piling into one
  // spike). The delay line holds its last period, the allpass and the
  // filter what they last took and gave, so the loop runs on from the
  // first sample without a transient.
  constexpr double pluckPoint = 0.27;
  const std::size_t size = line_.size();
  std::fill(line_.begin(), line_.end(), 0.0);
  write_ = 0;
  allpassIn_ = allpassOut_ = 0.0;
  const double samples = referenceNoteSeconds * sampleRate_;
  double meanSquare = 0.0;
  for (int n = 1; n * frequency_ < highestPartialShare * sampleRate_; ++n) {
    const double hz = n * frequency_;
    const double amplitude = std::sin(n * pi * pluckPoint) / (n * n) / (1.0 + (hz / 4000.0) * (hz / 4000.0));
    const double omega = n * w;
    // y(t) = amplitude cos(omega t) for t = -delay - 1 .. -1.
    double re = std::cos(omega * static_cast<double>(delay_ + 1)),
           im = -std::sin(omega * static_cast<double>(delay_ + 1));
    const double stepRe = std::cos(omega), stepIm = std::sin(omega);
    for (std::size_t back = delay_ + 1; back >= 1; --back) {
      if (back == delay_ + 1) {
        allpassIn_ += amplitude * re;  // v(-1) = y(-1 - delay)
      } else {
        line_[size - back] += amplitude * re;
      }
      const double t = re * stepRe - im * stepIm;
      im = re * stepIm + im * stepRe;
      re = t;
    }
    // a(-1): v(-1) = y(-1 - delay) lagged by the allpass's phase.
    allpassOut_ += amplitude * std::cos(-omega * static_cast<double>(delay_ + 1) - allpassLag(allpass_, omega));
    const double perSample = std::pow(lossGain_ * filterAt(omega), 1.0 / period);
    meanSquare += amplitude * amplitude / 2.0 * meanDecay(-2.0 * std::log(perSample), samples);
  }
  lossPrevious_ = allpassOut_;
  pluckEnd_ = static_cast<std::uint64_t>(latencySamples) +
              static_cast<std::uint64_t>(4.0 * designT60(frequency_) * sampleRate_);
  // The loop also holds a slow mode at 0 Hz, which such a start excites a
  // little: a second-order Butterworth high-pass at 20 Hz takes it out of
  // what is heard, and leaves every note's partials as they are.
  const double k = std::tan(pi * 20.0 / sampleRate_);
  const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
  highPass_ = {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - std::sqrt(2.0) * k + k * k) * norm};
  highPassState_ = {0.0, 0.0};
  pluckScale_ = meanSquare > 0.0 ? 1.0 / std::sqrt(meanSquare) : 0.0;
}

double TimbreVoice::nextPluck() {
  // Four times the fundamental's t60, 240 dB down, the string is still:
  // nothing more is computed (no subnormal numbers in a long note).
  if (position_ >= pluckEnd_) return 0.0;
  const std::size_t size = line_.size();
  const std::size_t read = (write_ + size - delay_) % size;
  const double v = line_[read];
  const double a = allpass_ * v + allpassIn_ - allpass_ * allpassOut_;
  allpassIn_ = v;
  allpassOut_ = a;
  const double looped = lossGain_ * ((1.0 - lossShare_) * a + lossShare_ * lossPrevious_);
  lossPrevious_ = a;
  const double y = looped;
  line_[write_] = y;
  write_ = write_ + 1 == size ? 0 : write_ + 1;
  // The high-pass, transposed direct form II.
  const double out = highPass_[0] * y + highPassState_[0];
  highPassState_[0] = highPass_[1] * y - highPass_[3] * out + highPassState_[1];
  highPassState_[1] = highPass_[2] * y - highPass_[4] * out;
  return pluckScale_ * out;
}

// ---- The struck string -------------------------------------------------

void TimbreVoice::startPiano() {
  std::array<double, maxPartials> partials{};
  partials_ = pianoPartialsInto(frequency_, sampleRate_, partials);
  const double tau1 = 1.5 * std::pow(131.0 / frequency_, 0.4);  // seconds
  constexpr double hammerSeconds = 0.006;
  const double length = referenceNoteSeconds;
  double meanSquare = 0.0;
  for (int i = 0; i < maxPartials; ++i) {
    const int k = i / 2, j = i % 2;
    pY1_[k][j] = pY2_[k][j] = pC1_[k][j] = pC2_[k][j] = pBody_[k][j] = pHammer_[k][j] = 0.0;
    if (i >= partials_) continue;
    const int n = i + 1;
    const double hz = partials[static_cast<std::size_t>(i)];
    const double body = 1.0 / n / std::sqrt(1.0 + (hz / 2500.0) * (hz / 2500.0));
    const double hammer = body * 0.8 * (n - 1) / n;
    const double tau = tau1 / (1.0 + 0.5 * (n - 1));
    const double w = 2.0 * pi * hz / sampleRate_;
    const double decay = std::exp(-1.0 / (tau * sampleRate_));
    // Primed so that the first sample is sin(0) = 0.
    pC1_[k][j] = 2.0 * decay * std::cos(w);
    pC2_[k][j] = decay * decay;
    pY1_[k][j] = -std::sin(w) / decay;
    pY2_[k][j] = -std::sin(2.0 * w) / (decay * decay);
    pBody_[k][j] = body;
    pHammer_[k][j] = hammer;
    meanSquare += 0.5 * (body * body * meanDecay(2.0 / tau, length) +
                         2.0 * body * hammer * meanDecay(2.0 / tau + 1.0 / hammerSeconds, length) +
                         hammer * hammer * meanDecay(2.0 / tau + 2.0 / hammerSeconds, length));
  }
  const double scale = meanSquare > 0.0 ? 1.0 / std::sqrt(meanSquare) : 0.0;
  for (int k = 0; k < pairs; ++k) {
    pBody_[k] *= scale;
    pHammer_[k] *= scale;
  }
  hammer_ = 1.0;
  hammerDecay_ = std::exp(-1.0 / (hammerSeconds * sampleRate_));
}

double TimbreVoice::nextPiano() {
  // Each partial r^n sin(w n) by the two-term recursion
  // y[n] = 2 r cos(w) y[n-1] - r^2 y[n-2].
  static_assert(maxPartials % 2 == 0);
  const Pair h = {hammer_, hammer_};
  Pair sum = {0.0, 0.0};
  for (int k = 0; k < pairs; ++k) {
    const Pair y = pC1_[k] * pY1_[k] - pC2_[k] * pY2_[k];
    pY2_[k] = pY1_[k];
    pY1_[k] = y;
    sum += (pBody_[k] + h * pHammer_[k]) * y;
  }
  const double value = sum[0] + sum[1];
  hammer_ *= hammerDecay_;
  if ((position_ & 255u) == 0) {
    // What has died away 240 dB is dropped, before it could turn into the
    // slow arithmetic of subnormal numbers in a long note.
    if (hammer_ < 1e-12) hammer_ = 0.0;
    for (int k = 0; k < pairs; ++k) {
      for (int j = 0; j < 2; ++j) {
        if (std::abs(pY1_[k][j]) + std::abs(pY2_[k][j]) < 1e-12) {
          pY1_[k][j] = pY2_[k][j] = pC1_[k][j] = pC2_[k][j] = 0.0;
        }
      }
    }
  }
  return value;
}

// ---- Rendering ---------------------------------------------------------

void TimbreVoice::addTo(double* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames && active_; ++i) {
    const double gain = envelope();
    if (!active_) break;
    double value = 0.0;
    switch (timbre_) {
      case Timbre::square:
      case Timbre::triangle:
      case Timbre::sawtooth: value = nextStepWave(); break;
      case Timbre::sine:
        if (startIn_ > 0) {
          --startIn_;
        } else {
          value = std::sqrt(2.0) * im_;
          const double re = re_ * stepRe_ - im_ * stepIm_;
          im_ = re_ * stepIm_ + im_ * stepRe_;
          re_ = re;
          if ((position_ & 255u) == 0) {
            // Rounding never lets the vector's length wander.
            const double norm = 1.0 / std::hypot(re_, im_);
            re_ *= norm;
            im_ *= norm;
          }
        }
        break;
      case Timbre::pluck:
        if (startIn_ > 0) {
          --startIn_;
        } else {
          value = nextPluck();
        }
        break;
      case Timbre::piano:
        if (startIn_ > 0) {
          --startIn_;
        } else {
          value = nextPiano();
        }
        break;
      case Timbre::mix:
      case Timbre::gm: break;
    }
    out[i] += gain * value;
    ++position_;
  }
}

}  // namespace vorna
