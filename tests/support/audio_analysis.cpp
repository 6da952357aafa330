/*
 * Measures pitch, level, spectrum and timing of 16-bit samples with functions that keep no state
 * between calls. Pitch is found in two independent ways, by fitting a line to zero-crossing times
 * or to the phase drift of one component. Both alias measurements are thin entries to one spectrum
 * routine, which windows the samples, transforms them in place and searches the bins outside the
 * guarded lines; whether a line list is passed decides which bins are guarded. Level crossings and
 * sound stretches come from direct scans and are given in samples, not seconds.
 */
#include "audio_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace vorna::test {
namespace {

// Forward transform in place, without scaling. The size has to be a power of two, which worstLine
// ensures when it picks n.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Puts the input in bit-reversed order, which the butterflies below expect. j counts with its
  // carry running from the top bit down: for n = 8 it goes 4, 2, 6 while i goes 1, 2, 3. Swapping
  // only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        // Twiddles computed directly rather than by repeated products, so
        // rounding does not pile up over long transforms.
        const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

double fittedFrequency(const std::int16_t* samples, std::size_t count, double sampleRate, double threshold) {
  std::vector<double> times;
  bool armed = false;
  for (std::size_t i = 1; i < count; ++i) {
    // Arming needs a real swing below zero, so small wobbles around zero after a crossing do not
    // count as further periods.
    if (samples[i - 1] < -threshold) armed = true;
    if (armed && samples[i - 1] < 0 && samples[i] >= 0) {
      const double a = samples[i - 1];
      const double b = samples[i];
      // From -100 at index 9 to 300 at index 10 the crossing is at 9 + 100/400 = 9.25. The divisor
      // is positive because a < 0 <= b.
      times.push_back(static_cast<double>(i - 1) + (-a) / (b - a));
      armed = false;
    }
  }
  if (times.size() < 3) return 0.0;
  // Least squares: time = t0 + period * index.
  const double n = static_cast<double>(times.size());
  double sumI = 0, sumT = 0, sumII = 0, sumIT = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double x = static_cast<double>(i);
    sumI += x;
    sumT += times[i];
    sumII += x * x;
    sumIT += x * times[i];
  }
  // Crossings at 10, 20 and 30 give (3 * 80 - 3 * 60) / (3 * 5 - 3 * 3) = 10 samples per period,
  // so 4800 Hz at a rate of 48000.
  const double period = (n * sumIT - sumI * sumT) / (n * sumII - sumI * sumI);
  return sampleRate / period;
}

double centsBetween(double measured, double reference) { return 1200.0 * std::log2(measured / reference); }

double rmsDb(const std::int16_t* samples, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return 10.0 * std::log10(sum / static_cast<double>(count));
}

namespace {

// Dividing by n rather than n - 1 makes the window periodic: it is 1 at i = n / 2 and almost 0 at
// i = 0.
double blackmanHarris(std::size_t i, std::size_t n) {
  const double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
  const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
  return a0 - a1 * std::cos(t) + a2 * std::cos(2 * t) - a3 * std::cos(3 * t);
}

// Declared ahead because the public functions call it before its definition. A null lines means
// that the multiples of fundamentalHz are the expected lines.
AliasReport worstLine(const std::int16_t* samples, std::size_t count, double sampleRate, double fundamentalHz,
                      double maxHz, double guardHz, const std::vector<double>* lines);

}  // namespace

double phaseSlopeFrequency(const std::int16_t* samples, std::size_t count, double sampleRate, double nominalHz) {
  constexpr std::size_t window = 4096;
  constexpr std::size_t hop = 512;
  // The fit needs at least three windows, starting at 0, 512 and 1024, hence 5120 samples.
  if (count < window + 2 * hop) return 0.0;
  std::vector<double> weights(window);
  for (std::size_t i = 0; i < window; ++i) weights[i] = blackmanHarris(i, window);
  const double w = 2.0 * std::numbers::pi * nominalHz / sampleRate;
  double previous = 0.0;
  double unwrapped = 0.0;
  bool first = true;
  double sw = 0.0, st = 0.0, sp = 0.0, stt = 0.0, stp = 0.0;
  for (std::size_t start = 0; start + window <= count; start += hop) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < window; ++i) {
      // The angle runs on from the start of the buffer, not of the window, so a tone exactly at
      // nominalHz has the same phase in every window and only an offset from it makes the phase
      // drift.
      const double angle = w * static_cast<double>(start + i);
      sum += weights[i] * samples[start + i] * std::complex<double>(std::cos(angle), -std::sin(angle));
    }
    const double phase = std::arg(sum);
    if (first) {
      unwrapped = phase;
      first = false;
    } else {
      // Takes the shortest way round between windows. This holds while the tone drifts less than
      // half a turn per hop: at 48000 Hz, within about 46.9 Hz of nominalHz.
      double d = phase - previous;
      while (d > std::numbers::pi) d -= 2.0 * std::numbers::pi;
      while (d < -std::numbers::pi) d += 2.0 * std::numbers::pi;
      unwrapped += d;
    }
    previous = phase;
    const double weight = std::norm(sum);
    const double t = static_cast<double>(start) / sampleRate;
    sw += weight;
    st += weight * t;
    sp += weight * unwrapped;
    stt += weight * t * t;
    stp += weight * t * unwrapped;
  }
  const double slope = (sw * stp - st * sp) / (sw * stt - st * st);  // radians per second
  return nominalHz + slope / (2.0 * std::numbers::pi);
}

AliasReport measureAliasesBesides(const std::int16_t* samples, std::size_t count, double sampleRate,
                                  const std::vector<double>& linesHz, double maxHz, double guardHz) {
  // An empty list throws std::out_of_range here, before any measuring.
  return worstLine(samples, count, sampleRate, linesHz.at(0), maxHz, guardHz, &linesHz);
}

AliasReport measureAliases(const std::int16_t* samples, std::size_t count, double sampleRate, double fundamentalHz,
                           double maxHz, double guardHz) {
  return worstLine(samples, count, sampleRate, fundamentalHz, maxHz, guardHz, nullptr);
}

namespace {

AliasReport worstLine(const std::int16_t* samples, std::size_t count, double sampleRate, double fundamentalHz,
                      double maxHz, double guardHz, const std::vector<double>* lines) {
  std::size_t n = 1;
  while (n * 2 <= count) n *= 2;
  std::vector<std::complex<double>> a(n);
  const double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double w = a0 - a1 * std::cos(t) + a2 * std::cos(2 * t) - a3 * std::cos(3 * t);
    a[i] = samples[i] * w;
  }
  fft(a);
  const double binHz = sampleRate / static_cast<double>(n);
  std::vector<double> power(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) power[i] = std::norm(a[i]);

  // Rounds to the nearest bin: 440 Hz at 48000 Hz with n = 65536 is bin 600.7, so 601. The
  // fundamental must lie far enough from both ends of power for the sums six bins to either side.
  const auto fundamentalBin = static_cast<std::size_t>(std::lround(fundamentalHz / binHz));
  double peak = 0.0;
  for (std::size_t i = fundamentalBin - 3; i <= fundamentalBin + 3; ++i) peak = std::max(peak, power[i]);

  AliasReport report;
  // The fundamental's amplitude from the power in its main lobe (Parseval:
  // one side of a cosine of amplitude x holds n x^2 / 4 times the window's
  // energy), so it does not depend on where the line falls between bins.
  double lobe = 0.0;
  for (std::size_t i = fundamentalBin - 6; i <= fundamentalBin + 6; ++i) lobe += power[i];
  double windowEnergy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double w = a0 - a1 * std::cos(t) + a2 * std::cos(2 * t) - a3 * std::cos(3 * t);
    windowEnergy += w * w;
  }
  const double amplitude = std::sqrt(4.0 * lobe / (static_cast<double>(n) * windowEnergy));
  report.fundamentalDb = 20.0 * std::log10(amplitude / 32768.0);
  double worst = 0.0;
  const auto lastBin = std::min(n / 2, static_cast<std::size_t>(maxHz / binHz));
  for (std::size_t i = 1; i < lastBin; ++i) {
    const double hz = static_cast<double>(i) * binHz;
    if (lines) {
      if (std::any_of(lines->begin(), lines->end(), [&](double line) { return std::abs(hz - line) <= guardHz; }))
        continue;
    } else {
      // With a fundamental of 440, a bin at 1330 Hz is compared with 1320 and skipped under a 20
      // Hz guard. Below half the fundamental the nearest multiple is 0, so bins close to DC are
      // guarded as well.
      const double harmonic = std::round(hz / fundamentalHz) * fundamentalHz;
      if (std::abs(hz - harmonic) <= guardHz) continue;
    }
    if (power[i] > worst) {
      worst = power[i];
      report.worstLineHz = hz;
    }
  }
  // The floor keeps the logarithm finite when no bin outside the guards holds power; worstLineHz
  // then stays 0.
  report.worstLineDb = 10.0 * std::log10(std::max(worst, 1e-300) / peak);
  return report;
}

}  // namespace

double firstCrossing(const std::int16_t* samples, std::size_t from, std::size_t to, double level) {
  for (std::size_t i = from + 1; i < to; ++i) {
    const double a = samples[i - 1] - level;
    const double b = samples[i] - level;
    if (a == 0.0) return static_cast<double>(i - 1);
    // Opposite signs make a - b nonzero. With a = -100 and b = 300 the result lies 0.25 past i -
    // 1.
    if ((a < 0.0) != (b < 0.0)) return static_cast<double>(i - 1) + a / (a - b);
  }
  return -1.0;
}

std::vector<SoundStretch> soundStretches(const std::vector<std::int16_t>& s, int level, std::size_t joinBelow) {
  std::vector<SoundStretch> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::abs(s[i]) <= level) ++i;
    if (i == s.size()) break;
    const std::size_t start = i;
    std::size_t last = i;
    while (i < s.size() && i - last < joinBelow) {
      // last follows the latest loud sample, so the quiet tail that ends the loop is left out of
      // the length.
      if (std::abs(s[i]) > level) last = i;
      ++i;
    }
    out.push_back({start, last + 1 - start});
    // Goes back to just after the last loud sample; the outer loop then skips the quiet tail. This
    // is always past start, so the scan advances.
    i = last + 1;
  }
  return out;
}

}  // namespace vorna::test
