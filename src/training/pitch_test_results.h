#pragma once
// The figures of a pitch test: per note the rate, the median response
// time and the mean absolute error in semitones, and the whole against
// guessing.

#include <optional>
#include <span>
#include <vector>

#include "training/training_observer.h"

namespace vorna {

struct PitchTestNote {
  int pitchClass = 0;
  int trials = 0;
  int right = 0;
  std::optional<double> medianMs;          // of all its answers, right or wrong
  std::optional<double> meanAbsSemitones;  // mean of |semitones| over its answers
};

struct PitchTestResults {
  std::vector<PitchTestNote> notes;  // in the order of the notes tested
  int trials = 0;
  int right = 0;
  std::optional<double> medianMs;
  std::optional<double> meanAbsSemitones;
  double chance = 0.0;  // the rate of guessing: 1 / the notes tested
  double pValue = 1.0;  // of at least `right` of `trials` by guessing
};

// The results of `trials` over `tested` (pitch classes, not empty).
PitchTestResults pitchTestResults(std::span<const TrainingTrial> trials, std::span<const int> tested);

// P(X >= k) for X binomial with n tries of probability p (0 < p < 1):
// 1 for k <= 0, 0 for k > n.
double binomialUpperTail(int k, int n, double p);

}  // namespace vorna
