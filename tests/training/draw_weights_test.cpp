/*
 * Checks how past answers become draw weights, how a trial log is reduced to the tallies and
 * confusion counts those weights take, and how a random number then selects a note. Weights and
 * confusion cells go by a note's position among the notes in play, not by pitch class. Expected
 * weights are worked out by hand from half an even share plus half a share by need.
 */
#include "training/draw_weights.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace vorna::test {
namespace {

// The 0.0 start value makes the accumulation run in double; an int 0 would truncate every partial
// sum.
double sum(const std::vector<double>& w) { return std::accumulate(w.begin(), w.end(), 0.0); }

TEST(DrawWeights, TowardWeakNotesAndConfusedPairs) {
  struct Case {
    const char* what;
    std::vector<NoteTally> tallies;
    std::vector<std::array<int, 3>> confusions;  // {heard, answeredAs, count}
    std::vector<double> weights;
  };
  const std::vector<Case> cases{
      {"no history: even", {{0, 0}, {0, 0}}, {}, {0.5, 0.5}},
      {"equal records: even", {{10, 2}, {10, 2}, {10, 2}}, {}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      // needs 9/12 and 1/12: shares 0.25 + 0.5 * 0.9 and 0.25 + 0.5 * 0.1
      {"one note mostly missed", {{10, 8}, {10, 0}}, {}, {0.7, 0.3}},
      // F (index 2) confused with A both ways; all three missed twice.
      // needs: C 3/12, A 3/12 + 2/12, F 3/12 + 2/12, total 13/12
      {"a confused pair",
       {{10, 2}, {10, 2}, {10, 2}},
       {{1, 2, 1}, {2, 1, 1}},
       {1.0 / 6 + 0.5 * 3 / 13, 1.0 / 6 + 0.5 * 5 / 13, 1.0 / 6 + 0.5 * 5 / 13}},
  };
  for (const Case& c : cases) {
    // Zeroed first, so pairs a case does not list count as never confused.
    ConfusionCounts confusions{};
    for (const auto& [heard, as, count] : c.confusions)
      confusions[static_cast<std::size_t>(heard)][static_cast<std::size_t>(as)] = count;
    const std::vector<double> w = drawWeights(c.tallies, confusions);
    // A wrong size stops the test here, before c.weights is indexed past its end.
    ASSERT_EQ(w.size(), c.weights.size()) << c.what;
    for (std::size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.weights[i], 1e-12) << c.what << " note " << i;
    EXPECT_NEAR(sum(w), 1.0, 1e-12) << c.what;
  }
}

TEST(DrawWeights, NoNoteBelowHalfItsEvenShare) {
  // Eleven perfect notes beside one always missed and confused with all.
  std::vector<NoteTally> tallies(12, NoteTally{20, 0});
  tallies[0] = {20, 20};
  ConfusionCounts confusions{};
  for (std::size_t j = 1; j < 12; ++j) confusions[0][j] = 20;
  const std::vector<double> w = drawWeights(tallies, confusions);
  // The floor is half of 1/12, about 0.0417, and holds even for a note never missed.
  for (std::size_t i = 1; i < 12; ++i) EXPECT_GE(w[i], 0.5 / 12);
  // Its partners are lifted by the pairs too, yet it leads them all.
  for (std::size_t i = 1; i < 12; ++i) EXPECT_GT(w[0], 3 * w[i]);
  EXPECT_TRUE(drawWeights({}, confusions).empty());
}

TEST(DrawHistory, CountsTheWindowAndWhoWasTakenForWhom) {
  TrialLog log;
  const int c = 0, a = 9, f = 5;
  // C has four trials and the window keeps its last three, so this miss must leave wrong at 0.
  log.add({c, f, false, 900});  // out of a window of 3
  for (int i = 0; i < 3; ++i) log.add({c, c, true, 900});
  log.add({a, c, false, 900});
  // Still a wrong answer for A, making 2 wrong of 3, but E has no position in play and so no
  // confusion cell.
  log.add({a, 4, false, 900});  // taken for E, not in play
  log.add({a, a, true, 900});
  const int inPlay[] = {c, a};
  const DrawHistory h = drawHistoryOf(log, inPlay, MasteryBounds{3, 0.9, 2000});
  ASSERT_EQ(h.tallies.size(), 2u);
  EXPECT_EQ(h.tallies[0].trials, 3);
  EXPECT_EQ(h.tallies[0].wrong, 0);
  EXPECT_EQ(h.tallies[1].trials, 3);
  EXPECT_EQ(h.tallies[1].wrong, 2);
  EXPECT_EQ(h.confusions[1][0], 1);
  EXPECT_EQ(h.confusions[0][1], 0);
}

TEST(TrainingRandom, SameSeedSameDrawsAndWithinRange) {
  TrainingRandom one(42), two(42), other(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const double r = one.next();
    EXPECT_EQ(r, two.next());
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
    if (r != other.next()) differs = true;
    const int b = one.below(5);
    // The result is dropped; the call keeps all three generators at the same point in their call
    // sequence, so the next comparison is like for like.
    two.below(5);
    other.below(5);
    EXPECT_GE(b, 0);
    EXPECT_LT(b, 5);
  }
  EXPECT_TRUE(differs);
}

// The running sums are 0.25, 0.75 and 1.0, and a value equal to a bound goes to the next note.
// These weights are exact in binary, so the equality cases do not hang on rounding.
TEST(PickByWeight, CumulativeBounds) {
  const std::vector<double> w{0.25, 0.5, 0.25};
  EXPECT_EQ(pickByWeight(w, 0.0), 0u);
  EXPECT_EQ(pickByWeight(w, 0.2499), 0u);
  EXPECT_EQ(pickByWeight(w, 0.25), 1u);
  EXPECT_EQ(pickByWeight(w, 0.7499), 1u);
  EXPECT_EQ(pickByWeight(w, 0.75), 2u);
  EXPECT_EQ(pickByWeight(w, 0.999999), 2u);
}

}  // namespace
}  // namespace vorna::test
