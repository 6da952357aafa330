// Several histories together: a quiz of a later file that is, record for
// record, one of an earlier file is counted once; every other is counted.

#include "history/distinct_quizzes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/history_fixtures.h"

namespace vorna::test {
namespace {

TEST(DistinctQuizzes, AQuizInTwoFilesIsCountedOnce) {
  std::vector<HistoryRecord> first, second;
  addQuiz(first, "2026-03-01", "10:00:00", "2", answersFor("C", 3, 2));
  addQuiz(first, "2026-03-02", "10:00:00", "2", answersFor("A", 2, 2));
  addQuiz(second, "2026-03-02", "10:00:00", "2", answersFor("A", 2, 2));  // the same quiz, copied
  addQuiz(second, "2026-03-02", "10:00:00", "2", answersFor("A", 2, 1));  // same time, another answer
  addQuiz(second, "2026-03-03", "10:00:00", "2", answersFor("F", 4, 4));
  addQuiz(second, "2026-03-03", "10:00:00", "2", answersFor("F", 4, 4));  // twice within one file: both count
  std::vector<std::string> taken;
  DistinctQuizzes distinct([&taken](const HistoryRecord& r) { taken.push_back(r.date + " " + r.note); });
  for (const HistoryRecord& r : first) distinct.add(r);
  distinct.endFile();
  for (const HistoryRecord& r : second) distinct.add(r);
  distinct.endFile();
  const std::vector<std::string> expected = {"2026-03-01 C", "2026-03-01 C", "2026-03-01 C", "2026-03-02 A",
                                             "2026-03-02 A", "2026-03-02 A", "2026-03-02 A", "2026-03-03 F",
                                             "2026-03-03 F", "2026-03-03 F", "2026-03-03 F", "2026-03-03 F",
                                             "2026-03-03 F", "2026-03-03 F", "2026-03-03 F"};
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(distinct.skippedQuizzes(), 1);
  EXPECT_EQ(distinct.skippedRecords(), 2);
}

}  // namespace
}  // namespace vorna::test
