// Answer entry, folding, judgement and the tally line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiz/answer.h"
#include "runtime/shift_jis.h"
#include "support/quiz_rig.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

struct AnswerCase {
  const char* typed;     // as typed before Enter (UTF-8)
  const char* expected;  // the expected name
  const char* folded;    // the answer after folding
  bool right;
};

// clang-format off
const std::vector<AnswerCase> answerCases = {
    {"C", "C#", "C", false},
    {"c", "C#", "C", false},
    {"c#", "C#", "C#", true},
    {"F #", "F#", "F #", false},  // upper case is never folded
    {"f #", "F#", "F#", true},
    {"ff#", "F#", "F#", true},
    {"fx", "F", "F", true},
    {"fis", "F", "F", true},
    {"a#", "A#", "A#", true},
    {"A#", "A#", "A#", true},
    {"Ｃ", "C", "b", false},        // the lead byte 0x82 folds to 0x62
    {" c ", "C", "C", true},       // the line input removes the blanks
    {"Z", "D", ":", false},         // K..Z fold as well: 90 - 32 is ":"
};
// clang-format on

class AnswerJudgement : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerJudgement, FoldsByTheFirstByteAndComparesWithTheExpectedName) {
  const AnswerCase& c = GetParam();
  QuizRig rig;
  QuizState state = readyState(12);
  state.noteIndex = Single(3);
  state.expectedName = c.expected;
  state.correctCount = Single(4);
  state.wrongCount = Single(6);
  rig.type(std::string(c.typed) + "\r");

  askAndJudge(rig.services, state);

  EXPECT_EQ(state.answer, sjis(c.folded));
  EXPECT_EQ(state.correctByNote[3], Single(c.right ? 1 : 0));
  EXPECT_EQ(state.wrongByNote[3], Single(c.right ? 0 : 1));
  EXPECT_EQ(state.correctCount, Single(c.right ? 5 : 4));
  EXPECT_EQ(state.wrongCount, Single(c.right ? 6 : 7));
  for (int i = 0; i < static_cast<int>(QuizState::tallyCount); ++i) {
    if (i == 3) continue;
    EXPECT_EQ(state.correctByNote[static_cast<std::size_t>(i)], Single(0)) << i;
    EXPECT_EQ(state.wrongByNote[static_cast<std::size_t>(i)], Single(0)) << i;
  }

  EXPECT_EQ(rig.row(13), answeredRow(c.typed, c.right));
  if (c.right) {
    EXPECT_EQ(rig.screen.cursor(), (ScreenPosition{13, 37}));  // no new line
  } else {
    EXPECT_EQ(rig.screen.cursor(), (ScreenPosition{14, 1}));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerJudgement, ::testing::ValuesIn(answerCases));

TEST(AnswerEntry, AnEmptyAnswerIsAskedAgainAtTheSamePlace) {
  QuizRig rig;
  QuizState state = readyState(2);
  state.noteIndex = Single(1);
  state.expectedName = "C";
  rig.type("\r\rc\r");
  askAndJudge(rig.services, state);
  EXPECT_EQ(rig.row(13), answeredRow("c", true));
  EXPECT_EQ(rig.row(14), "");
  EXPECT_EQ(state.correctCount, Single(1));
  EXPECT_EQ(state.wrongCount, Single(0));
}

TEST(AnswerEntry, ARefusedLineIsAskedAgainBelowWhileTheVerdictStaysOnRow13) {
  QuizRig rig;
  QuizState state = readyState(12);
  state.noteIndex = Single(8);
  state.expectedName = "F#";
  rig.type("F#,G\rF#\r");
  askAndJudge(rig.services, state);
  EXPECT_EQ(rig.row(13), answeredRow("F#,G", true));
  EXPECT_EQ(rig.row(14), "");
  EXPECT_EQ(rig.row(15), "再入力してください");
  EXPECT_EQ(rig.row(16), "音階は ? F#");
  EXPECT_EQ(state.correctByNote[8], Single(1));
}

struct TallyCase {
  const char* label;
  std::vector<std::pair<int, int>> tallies;  // (right, wrong) per tally line shown
  std::vector<std::string> rows21to24;       // after the last one, trailing blanks removed
  int scrolls;                               // rows the window moved up in all
};

const std::string blanks64(64, ' ');

// The line starts at (23, 25) with 40 blanks, so "OK:" stands in columns 65
// to 67. " 3 " (68-70), "  MISS:" (71-77) and " 2 " (78-80) end it exactly
// in column 80: the new line goes to (24, 1) without a scroll. With a tally
// of 10 the text is one column longer; its last blank goes to (24, 1) and
// the new line then scrolls rows 1 to 24 up by one.
const std::vector<TallyCase> tallyCases = {
    {"both below 10", {{3, 2}}, {"", "", blanks64 + "OK: 3   MISS: 2", ""}, 0},
    {"nine and nine", {{9, 9}}, {"", "", blanks64 + "OK: 9   MISS: 9", ""}, 0},
    {"right reaches 10", {{10, 0}}, {"", blanks64 + "OK: 10   MISS: 0", "", ""}, 1},
    {"wrong reaches 10", {{0, 10}}, {"", blanks64 + "OK: 0   MISS: 10", "", ""}, 1},
    {"both two digits", {{12, 15}}, {"", blanks64 + "OK: 12   MISS: 1", "5", ""}, 1},
    {"every later line scrolls again",
     {{9, 0}, {10, 0}, {11, 0}},
     {blanks64 + "OK: 10   MISS: 0", blanks64 + "OK: 11   MISS: 0", "", ""},
     2},
};

class TallyLine : public ::testing::TestWithParam<TallyCase> {};

TEST_P(TallyLine, StandsAtRow23Column25AndScrollsOnceATallyReaches10) {
  const TallyCase& c = GetParam();
  QuizRig rig;
  QuizState state = readyState(2);
  rig.screen.positionCursor(12, 1);
  rig.screen.printText("marker", false);
  for (const auto& [right, wrong] : c.tallies) {
    state.correctCount = Single(right);
    state.wrongCount = Single(wrong);
    showTallyLine(rig.services, state);
    EXPECT_EQ(rig.screen.cursor(), (ScreenPosition{24, 1}));
  }
  for (int r = 21; r <= 24; ++r) EXPECT_EQ(rig.row(r), c.rows21to24[static_cast<std::size_t>(r - 21)]) << "row " << r;
  EXPECT_EQ(rig.row(12 - c.scrolls), "marker");
}

INSTANTIATE_TEST_SUITE_P(Tallies, TallyLine, ::testing::ValuesIn(tallyCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.label; *p; ++p) name += (*p == ' ') ? '_' : *p;
  return name;
});

}  // namespace
}  // namespace vorna::test
