#include "tone/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace vorna {

PeakLimiter::PeakLimiter(double ceiling, double sampleRate, double releaseSeconds)
    : ceiling_(ceiling), release_(1.0 - std::exp(-1.0 / (releaseSeconds * sampleRate))) {
  needed_.fill(1.0);
}

void PeakLimiter::reset() {
  input_.fill(0.0);
  needed_.fill(1.0);
  sinceLimited_ = size;
  gain_ = 1.0;
}

double PeakLimiter::next(double x) {
  constexpr std::size_t mask = size - 1;
  input_[write_] = x;
  const double magnitude = std::abs(x);
  needed_[write_] = magnitude > ceiling_ ? ceiling_ / magnitude : 1.0;
  sinceLimited_ = magnitude > ceiling_ ? 0 : std::min(sinceLimited_ + 1, size);
  const std::size_t out = (write_ - lookAhead) & mask;
  write_ = (write_ + 1) & mask;
  // The gain rises back; then no higher than the ramp down to any sample
  // of the look-ahead that needs less (the sample going out itself among
  // them, so that it never passes the ceiling).
  double gain = gain_ + (1.0 - gain_) * release_;
  if (1.0 - gain < 1e-9) gain = 1.0;
  if (sinceLimited_ <= lookAhead) {
    constexpr double step = 1.0 / static_cast<double>(lookAhead + 1);
    for (std::size_t k = 0; k <= lookAhead; ++k) {
      const double need = needed_[(out + k) & mask];
      if (need < 1.0) gain = std::min(gain, need + (1.0 - need) * step * static_cast<double>(k));
    }
  }
  gain_ = gain;
  return gain == 1.0 ? input_[out] : input_[out] * gain;
}

}  // namespace vorna
