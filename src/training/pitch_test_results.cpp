/*
 * Reduces the answered trials of a test to figures per note and for the whole, then asks how
 * likely that many right answers are by guessing. The overall median and mean come from the pooled
 * answers, not from the notes' own figures, so a note asked more often weighs more.
 */
#include "training/pitch_test_results.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "training/mastery.h"

namespace vorna {

namespace {

std::optional<double> meanOf(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

double binomialUpperTail(int k, int n, double p) {
  if (k <= 0) return 1.0;
  if (k > n) return 0.0;
  // Factorials overflow a double early, so each term is built from logarithms and only then
  // raised. For k = 1, n = 2, p = 0.5 the terms are 0.5 and 0.25, together 0.75.
  const double logP = std::log(p), logQ = std::log1p(-p);
  const double logNFactorial = std::lgamma(n + 1.0);
  double sum = 0.0;
  for (int i = k; i <= n; ++i)
    sum += std::exp(logNFactorial - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) + i * logP + (n - i) * logQ);
  // Rounding can carry the sum slightly past 1.
  return std::clamp(sum, 0.0, 1.0);
}

PitchTestResults pitchTestResults(std::span<const TrainingTrial> trials, std::span<const int> tested) {
  PitchTestResults results;
  std::vector<double> allMs, allErrors;
  for (int pc : tested) {
    PitchTestNote note;
    note.pitchClass = pc;
    std::vector<double> ms, errors;
    for (const TrainingTrial& t : trials) {
      if (t.pitchClass != pc) continue;
      ++note.trials;
      note.right += t.right ? 1 : 0;
      ms.push_back(static_cast<double>(t.responseMs));
      errors.push_back(std::abs(t.semitones));
    }
    note.meanAbsSemitones = meanOf(errors);
    // The times must be pooled before ms is moved into medianOf below.
    allMs.insert(allMs.end(), ms.begin(), ms.end());
    allErrors.insert(allErrors.end(), errors.begin(), errors.end());
    note.medianMs = medianOf(std::move(ms));
    results.trials += note.trials;
    results.right += note.right;
    results.notes.push_back(note);
  }
  results.medianMs = medianOf(std::move(allMs));
  results.meanAbsSemitones = meanOf(allErrors);
  results.chance = 1.0 / static_cast<double>(tested.size());
  results.pValue = binomialUpperTail(results.right, results.trials, results.chance);
  return results;
}

}  // namespace vorna
