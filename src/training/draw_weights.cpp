/*
 * Turns logged trials into a weighted random choice: drawHistoryOf counts recent outcomes,
 * drawWeights makes weights of the counts, and pickByWeight maps a random number to an index.
 * Tallies, confusions and weights are indexed by position in inPlay, not by pitch class, so all
 * steps need the same order of notes.
 */
#include "training/draw_weights.h"

#include <algorithm>
#include <cstdint>

namespace vorna {

std::vector<double> drawWeights(std::span<const NoteTally> tallies, const ConfusionCounts& confusions) {
  const std::size_t n = std::min(tallies.size(), confusions.size());
  std::vector<double> need(n);
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double smoothing = tallies[i].trials + 2.0;
    int pairs = 0;
    for (std::size_t j = 0; j < n; ++j)
      if (j != i) pairs += confusions[i][j] + confusions[j][i];
    need[i] = (tallies[i].wrong + 1.0) / smoothing + pairs / smoothing;
    total += need[i];
  }
  std::vector<double> weights(n);
  // total is above 0 because each need has at least 1 in its numerator. Needs of 0.75 and 0.25
  // give weights 0.625 and 0.375.
  for (std::size_t i = 0; i < n; ++i) weights[i] = 0.5 / static_cast<double>(n) + 0.5 * need[i] / total;
  return weights;
}

DrawHistory drawHistoryOf(const TrialLog& log, std::span<const int> inPlay, const MasteryBounds& bounds) {
  DrawHistory history;
  const std::size_t n = std::min(inPlay.size(), history.confusions.size());
  history.tallies.resize(n);
  const std::size_t window = static_cast<std::size_t>(std::max(bounds.window, 1));
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<TrialOutcome>& trials = log.of(inPlay[i]);
    const std::size_t from = trials.size() > window ? trials.size() - window : 0;
    for (std::size_t k = from; k < trials.size(); ++k) {
      ++history.tallies[i].trials;
      // A wrong answer outside inPlay still counts as wrong but matches no column of confusions.
      if (trials[k].right) continue;
      ++history.tallies[i].wrong;
      for (std::size_t j = 0; j < n; ++j)
        if (inPlay[j] == trials[k].answeredPitchClass) ++history.confusions[i][j];
    }
  }
  return history;
}

double TrainingRandom::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

int TrainingRandom::below(int count) {
  const int value = static_cast<int>(next() * count);
  return value < count ? value : count - 1;
}

std::size_t pickByWeight(std::span<const double> weights, double r) {
  double total = 0.0;
  for (double w : weights) total += w;
  double at = r * total;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    // With weights 0.25 and 0.75, r = 0.5 fails the first test, leaves 0.25 and picks index 1. If
    // rounding carries it past the end, the last index is returned.
    if (at < weights[i]) return i;
    at -= weights[i];
  }
  return weights.empty() ? 0 : weights.size() - 1;
}

}  // namespace vorna
