#include "training/mastery.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorna::test {
namespace {

// `right` right answers at `ms` each, then `wrong` wrong ones, of note pc.
std::vector<TrialOutcome> trials(int pc, int right, double ms, int wrong) {
  std::vector<TrialOutcome> out;
  for (int i = 0; i < right; ++i) out.push_back({pc, pc, true, ms});
  for (int i = 0; i < wrong; ++i) out.push_back({pc, (pc + 1) % 12, false, 500.0});
  return out;
}

TEST(Mastery, RateAndMedianOverTheLastWindow) {
  const MasteryBounds bounds;  // 20 trials, 90 %, 2000 ms
  struct Case {
    const char* what;
    std::vector<TrialOutcome> trials;
    bool mastered;
  };
  std::vector<Case> cases{
      {"no trials", {}, false},
      {"19 right, fast: not yet a full window", trials(0, 19, 800, 0), false},
      {"20 right, fast", trials(0, 20, 800, 0), true},
      {"18 of 20 right: 90 % exactly", trials(0, 18, 800, 2), true},
      {"17 of 20 right", trials(0, 17, 800, 3), false},
      {"median 2000 ms exactly", trials(0, 20, 2000, 0), true},
      {"median 2001 ms", trials(0, 20, 2001, 0), false},
  };
  // Old wrong answers out of the window do not count.
  std::vector<TrialOutcome> oldMisses = trials(0, 0, 0, 10);
  for (const TrialOutcome& t : trials(0, 20, 900, 0)) oldMisses.push_back(t);
  cases.push_back({"ten misses before the last twenty", oldMisses, true});
  // The median is of the right answers only: fast misses do not pull it.
  std::vector<TrialOutcome> slow = trials(0, 10, 1000, 0);
  for (const TrialOutcome& t : trials(0, 9, 3000, 0)) slow.push_back(t);
  slow.push_back({0, 0, true, 3000});
  cases.push_back({"median of 10 at 1 s and 10 at 3 s is 2 s", slow, true});
  slow.back().responseMs = 3001;
  slow[0].responseMs = 3001;
  cases.push_back({"median of 9 at 1 s and 11 at 3 s or more", slow, false});
  for (const Case& c : cases) EXPECT_EQ(standingOf(c.trials, bounds).mastered, c.mastered) << c.what;
}

TEST(Mastery, StandingFigures) {
  const NoteStanding s = standingOf(trials(9, 3, 1200, 1), MasteryBounds{});
  EXPECT_EQ(s.trials, 4);
  EXPECT_EQ(s.right, 3);
  EXPECT_DOUBLE_EQ(s.rate, 0.75);
  EXPECT_EQ(s.medianMs, 1200.0);
  EXPECT_FALSE(standingOf(trials(9, 0, 0, 2), MasteryBounds{}).medianMs);
}

TEST(Mastery, BoundsAreParameters) {
  const MasteryBounds loose{4, 0.75, 3000};
  EXPECT_TRUE(standingOf(trials(0, 3, 2500, 1), loose).mastered);
  EXPECT_FALSE(standingOf(trials(0, 2, 2500, 2), loose).mastered);
}

TEST(Mastery, MedianOfEvenAndOddCounts) {
  EXPECT_EQ(medianOf({3, 1, 2}), 2.0);
  EXPECT_EQ(medianOf({4, 1, 3, 2}), 2.5);
  EXPECT_FALSE(medianOf({}));
}

TEST(NotesInPlay, TheNextNoteJoinsWhenEveryNoteInPlayIsMastered) {
  const MasteryBounds bounds{2, 1.0, 2000};
  TrialLog log;
  EXPECT_EQ(notesInPlayFor(log, bounds), 2);
  for (const TrialOutcome& t : trials(0, 2, 900, 0)) log.add(t);  // C mastered
  EXPECT_EQ(notesInPlayFor(log, bounds), 2);
  for (const TrialOutcome& t : trials(9, 2, 900, 0)) log.add(t);  // A too: F joins
  EXPECT_EQ(notesInPlayFor(log, bounds), 3);
  for (const TrialOutcome& t : trials(4, 2, 900, 0)) log.add(t);  // E, not next in order
  EXPECT_EQ(notesInPlayFor(log, bounds), 3);
  for (const TrialOutcome& t : trials(5, 2, 900, 0)) log.add(t);  // F: B joins, E waits its turn
  EXPECT_EQ(notesInPlayFor(log, bounds), 4);
  log.add({0, 2, false, 900});  // C slips: the notes in play stay, no new one joins
  EXPECT_EQ(notesInPlayFor(log, bounds, 4), 4);
  EXPECT_EQ(notesInPlayFor(log, bounds), 2);
}

TEST(NotesInPlay, AllTwelveAtMost) {
  TrialLog log;
  for (int pc = 0; pc < 12; ++pc)
    for (const TrialOutcome& t : trials(pc, 1, 100, 0)) log.add(t);
  EXPECT_EQ(notesInPlayFor(log, MasteryBounds{1, 1.0, 2000}), 12);
}

}  // namespace
}  // namespace vorna::test
