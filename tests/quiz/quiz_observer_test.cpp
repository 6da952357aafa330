// What an observer of the quiz is told: every judged answer with the
// answer as typed, and the results once a quiz reaches them; and that the
// quiz runs the same with one as without.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiz/quiz_observer.h"
#include "runtime/shift_jis.h"
#include "support/quiz_rig.h"

namespace vorna::test {
namespace {

const std::string noPaceKey7 = "xxxxxxx";

struct Seen {
  std::string expected, typed, folded;
  int octave;
};

class RecordingObserver : public QuizObserver {
 public:
  void answerJudged(const QuizState& state) override {
    answers.push_back(
        {toUtf8(state.expectedName), toUtf8(state.typedAnswer), toUtf8(state.answer), roundToInteger(state.octave)});
  }
  void resultsReached(const QuizState& state) override { results.push_back(roundToInteger(state.questionsAsked)); }
  std::vector<Seen> answers;
  std::vector<int> results;  // questions asked, at each results
};

// The questions of the clock's seconds 30 with three notes (as in the
// driver's tests): C 5, C 4, C 2, F 3, F 4.
TEST(QuizObserver, ToldOfEachAnswerAsTypedAndOfTheResults) {
  QuizRig rig;
  RecordingObserver observer;
  rig.services.observer = &observer;
  rig.type(noPaceKey7 + "5\r3\r" + " c \rA\rc #\rf\rC\r" + "n");
  EXPECT_EQ(rig.runQuiz().kind, RunEnd::normalEnd);
  ASSERT_EQ(observer.answers.size(), 5u);
  const std::vector<Seen> want = {
      {"C", "c", "C", 5}, {"C", "A", "A", 4}, {"C", "c #", "C#", 2}, {"F", "f", "F", 3}, {"F", "C", "C", 4}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(observer.answers[i].expected, want[i].expected) << i;
    EXPECT_EQ(observer.answers[i].typed, want[i].typed) << i;
    EXPECT_EQ(observer.answers[i].folded, want[i].folded) << i;
    EXPECT_EQ(observer.answers[i].octave, want[i].octave) << i;
  }
  EXPECT_EQ(observer.results, std::vector<int>{5});
}

TEST(QuizObserver, TheQuizRunsTheSameWithOne) {
  const std::string keys = noPaceKey7 + "5\r3\r" + "c\rA\rC\rf\rC\r" + "n";
  QuizRig plain;
  plain.type(keys);
  plain.runQuiz();
  plain.waitForSilence();
  QuizRig observed;
  RecordingObserver observer;
  observed.services.observer = &observer;
  observed.type(keys);
  observed.runQuiz();
  observed.waitForSilence();
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(observed.row(r), plain.row(r)) << "row " << r;
  EXPECT_EQ(observed.waits.steps(), plain.waits.steps());
  EXPECT_EQ(observed.generator.sounds(), plain.generator.sounds());
  EXPECT_EQ(observed.random.randomSeed, plain.random.randomSeed);
}

TEST(QuizObserver, NoResultsForAQuizEndedByABreakEachOneForEveryCompletedQuiz) {
  QuizRig rig;
  RecordingObserver observer;
  rig.services.observer = &observer;
  // A first quiz to its results, "Y", then a second one broken off after
  // its first answer. Each opening runs 49 waits; the first quiz 14 for
  // its questions and 18 for its results; wait 132 is the one after the
  // second quiz's first answer.
  rig.type(noPaceKey7 + "5\r2\r" + "C\rC\rC\rC\rC\r" + "Y" + noPaceKey7 + "5\r2\r" + "C\r");
  rig.waits.after(132, [&rig] { rig.breakKeys.post(BreakKey::ctrlC); });
  EXPECT_EQ(rig.runQuiz().kind, RunEnd::brk);
  EXPECT_EQ(observer.results, std::vector<int>{5});
  EXPECT_EQ(observer.answers.size(), 6u);
}

}  // namespace
}  // namespace vorna::test
