#pragma once
// The adaptive choice of the next note: weights toward notes often missed
// and toward pairs often mistaken for each other, and a draw by weight.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "training/mastery.h"
#include "training/note_names.h"

namespace vorna {

// One note in play: its recent trials and how many of them were wrong.
struct NoteTally {
  int trials = 0;
  int wrong = 0;
};

// confusions[i][j]: how often note i (index into the notes in play) was
// answered as note j.
using ConfusionCounts = std::array<std::array<int, pitchClassCount>, pitchClassCount>;

// The draw weights of the notes in play, summing to 1. Each note's need is
// its error rate, smoothed so that an unheard note counts as half wrong,
// (wrong + 1) / (trials + 2), plus its share in confusions either way with
// any other note in play, (sum over j of c[i][j] + c[j][i]) / (trials + 2).
// Half the weight is shared evenly and half by need, so no note in play
// falls below half its even share. Empty for no notes.
std::vector<double> drawWeights(std::span<const NoteTally> tallies, const ConfusionCounts& confusions);

// The tallies and confusions of `inPlay` (pitch classes) over each note's
// last bounds.window trials in the log, for drawWeights.
struct DrawHistory {
  std::vector<NoteTally> tallies;
  ConfusionCounts confusions{};
};
DrawHistory drawHistoryOf(const TrialLog& log, std::span<const int> inPlay, const MasteryBounds& bounds);

// The trainer's own random source (SplitMix64): seedable, so a session on
// virtual time draws the same notes each run. Never the quiz's generator.
class TrainingRandom {
 public:
  explicit TrainingRandom(std::uint64_t seed) : state_(seed) {}
  // A value in [0, 1).
  double next();
  // A whole number 0 .. count - 1, count > 0.
  int below(int count);

 private:
  std::uint64_t state_;
};

// The index drawn for r in [0, 1) by the cumulative weights.
std::size_t pickByWeight(std::span<const double> weights, double r);

}  // namespace vorna
