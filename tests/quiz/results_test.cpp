// The results screen, the overall rate and the grade.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiz/answer.h"
#include "quiz/results.h"
#include "runtime/shift_jis.h"
#include "support/quiz_rig.h"

namespace vorna::test {
namespace {

TEST(ResultsArithmetic, OverallRateIsFlooredAfterEachSingleStep) {
  struct Case {
    int right, wrong, rate;
  };
  // 3 / 5 = 0.60000002, x 100 = 60.000004 -> 60; 53 / 100 = 0.53 is the
  // single 0.52999997, x 100 = 52.999996 -> 52; 2 / 3 x 100 = 66.666672 -> 66.
  for (const Case c : {Case{7, 3, 70}, Case{53, 47, 52}, Case{3, 2, 60}, Case{2, 1, 66}, Case{0, 5, 0}, Case{5, 0, 100},
                       Case{11, 1, 91}}) {
    EXPECT_EQ(overallRateOf(Single(c.right), Single(c.wrong)), Single(c.rate)) << c.right << "/" << c.wrong;
  }
}

TEST(ResultsArithmetic, RateUnitIsTheRateOfGuessing) {
  const int units[] = {50, 33, 25, 20, 16, 14, 12, 11, 10, 9, 8};
  for (int notes = 2; notes <= 12; ++notes) EXPECT_EQ(rateUnitOf(Single(notes)), Single(units[notes - 2])) << notes;
  EXPECT_EQ(rateUnitOf(Single::exactly(2.5f)), Single(40));  // 1 / 2.5 = 0.4, x 100 = 40
}

struct GradeCase {
  int notes;
  int rate;
  const char* label;
};

// gradeStep = floor(rate / rateUnit); > 10 "Ａ特", > 8 "Ａ", > 5 "Ｂ", > 3 "Ｃ",
// > 1 "Ｄ", = 1 "Ｅ", else "（不可）". With 12 notes the unit is 8: 88 / 8 = 11,
// 87 / 8 -> 10, 72 / 8 = 9, 71 / 8 -> 8, 48 / 8 = 6, 47 / 8 -> 5, 32 / 8 = 4,
// 31 / 8 -> 3, 16 / 8 = 2, 15 / 8 -> 1, 8 / 8 = 1, 7 / 8 -> 0.
// clang-format off
const std::vector<GradeCase> gradeCases = {
    {12, 88, "Ａ特"}, {12, 87, "Ａ"}, {12, 72, "Ａ"}, {12, 71, "Ｂ"}, {12, 48, "Ｂ"}, {12, 47, "Ｃ"},
    {12, 32, "Ｃ"}, {12, 31, "Ｄ"}, {12, 16, "Ｄ"}, {12, 15, "Ｅ"}, {12, 8, "Ｅ"}, {12, 7, "（不可）"},
    {2, 100, "Ｄ"}, {2, 99, "Ｅ"}, {2, 50, "Ｅ"}, {2, 49, "（不可）"},
    {10, 100, "Ａ"},   // step 10: not above 10
    {11, 100, "Ａ特"},  // unit 9: 100 / 9 -> 11
};
// clang-format on

TEST(ResultsArithmetic, GradeStepAndLabelFollowTheTable) {
  for (const GradeCase& c : gradeCases) {
    const Single step = gradeStepOf(Single(c.rate), rateUnitOf(Single(c.notes)));
    EXPECT_EQ(gradeLabelOf(step), sjis(c.label)) << c.notes << " notes, " << c.rate << " %";
  }
}

struct ResultsCase {
  const char* label;
  int notes;
  std::vector<std::pair<int, int>> byNote;  // (right, wrong) for notes 1..
  std::vector<std::string> rows7to15;       // trailing blanks removed
};

// Rows of the table: the label in columns 1..7, then one 5-column field per
// note from column 8; the "%" signs overwrite the first column of the next
// field (column 5i + 8). The overall line prints its numbers with a blank
// before and after.
const std::vector<ResultsCase> resultsCases = {
    {"two of three, a note never asked",
     3,
     {{2, 1}, {0, 0}, {1, 1}},
     {"　出題     C    A    F", "問題数     3    0    2", "　正解     2    0    1", "　誤答     1    0    1",
      "正解率    67%  --%  50%", "", "＊＊　総合　 5 問中　 3 問正解　 60 ％　＊＊", "", "　　　　　　判定　Ｅ"}},
    {"ten notes all right",
     10,
     {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
     {"　出題     C    A    F    B    E    G    D   F#   C#   G#",
      "問題数     1    1    1    1    1    1    1    1    1    1",
      "　正解     1    1    1    1    1    1    1    1    1    1",
      "　誤答     0    0    0    0    0    0    0    0    0    0",
      "正解率   100% 100% 100% 100% 100% 100% 100% 100% 100% 100%", "",
      "＊＊　総合　 10 問中　 10 問正解　 100 ％　＊＊", "", "　　　　　　判定　Ａ"}},
    {"two notes all right",
     2,
     {{3, 0}, {2, 0}},
     {"　出題     C    A", "問題数     3    2", "　正解     3    2", "　誤答     0    0", "正解率   100% 100%", "",
      "＊＊　総合　 5 問中　 5 問正解　 100 ％　＊＊", "", "　　　　　　判定　Ｄ"}},
    {"rate field rounds while the overall rate floors",
     2,
     {{53, 47}, {0, 0}},
     {"　出題     C    A", "問題数   100    0", "　正解    53    0", "　誤答    47    0", "正解率    53%  --%", "",
      "＊＊　総合　 100 問中　 53 問正解　 52 ％　＊＊", "", "　　　　　　判定　Ｅ"}},
    {"fewer than five answers are not graded",
     2,
     {{2, 1}, {1, 0}},
     {"　出題     C    A", "問題数     3    1", "　正解     2    1", "　誤答     1    0", "正解率    67% 100%", "",
      "＊＊　総合　 4 問中　 3 問正解　 75 ％　＊＊", "", ""}},
};

class ResultsScreen : public ::testing::TestWithParam<ResultsCase> {};

TEST_P(ResultsScreen, ShowsTheTableTheOverallLineAndTheGrade) {
  const ResultsCase& c = GetParam();
  QuizRig rig;
  QuizState state = readyState(c.notes);
  for (std::size_t i = 0; i < c.byNote.size(); ++i) {
    state.correctByNote[i + 1] = Single(c.byNote[i].first);
    state.wrongByNote[i + 1] = Single(c.byNote[i].second);
    state.correctCount = state.correctCount + Single(c.byNote[i].first);
    state.wrongCount = state.wrongCount + Single(c.byNote[i].second);
  }
  // Where the last question leaves the screen: its row 13, then the tally
  // line and the cursor at (24, 1).
  rig.screen.setColour(7);
  rig.screen.positionCursor(13, 2);
  rig.screen.printText(sjis("音階は ? C"), true);
  showTallyLine(rig.services, state);
  std::vector<std::string> before;
  for (int r = 21; r <= 24; ++r) before.push_back(rig.row(r));

  showResults(rig.services, state);

  // Twenty scrolls: rows 21 to 24 are now rows 1 to 4 (the tally line of
  // one row ends on row 3, a longer one has its end there) and row 13 has
  // gone.
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(rig.row(r), before[static_cast<std::size_t>(r - 1)]) << "row " << r;
  EXPECT_EQ(rig.row(5), "　    　問　　題　　終　　了");
  EXPECT_EQ(rig.row(6), "");
  for (int r = 7; r <= 15; ++r) EXPECT_EQ(rig.row(r), c.rows7to15[static_cast<std::size_t>(r - 7)]) << "row " << r;
  for (int r = 16; r <= 24; ++r) EXPECT_EQ(rig.row(r), "") << "row " << r;
  const bool graded = !c.rows7to15.back().empty();
  EXPECT_EQ(rig.screen.cursor(), (ScreenPosition{graded ? 16 : 14, 1}));

  // Colours: cyan end line, green notes row, white table, yellow overall
  // line, red grade.
  EXPECT_EQ(rig.screen.cell(5, 1).colour, 3);
  EXPECT_EQ(rig.screen.cell(7, 1).colour, 2);
  EXPECT_EQ(rig.screen.cell(7, 12).colour, 2);
  for (int r = 8; r <= 11; ++r) EXPECT_EQ(rig.screen.cell(r, 1).colour, 7) << r;
  EXPECT_EQ(rig.screen.cell(11, 13).colour, 7);
  EXPECT_EQ(rig.screen.cell(13, 1).colour, 6);
  if (graded) {
    EXPECT_EQ(rig.screen.cell(15, 13).colour, 4);
  }

  // 18 waits of 2000 x 1.5 units, one before each empty line.
  EXPECT_EQ(rig.waits.steps(), std::vector<std::uint32_t>(18, 3000));
}

INSTANTIATE_TEST_SUITE_P(Tallies, ResultsScreen, ::testing::ValuesIn(resultsCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.label; *p; ++p) name += (*p == ' ' || *p == ',') ? '_' : *p;
  return name;
});

TEST(NotesInPlayRow, EndsEachNameAtTheRightEdgeOfItsField) {
  QuizRig rig;
  const QuizState state = readyState(12);
  rig.screen.positionCursor(7, 1);
  printNotesInPlayRow(rig.services, state);
  EXPECT_EQ(rig.row(7), "　出題     C    A    F    B    E    G    D   F#   C#   G#   A#   D#");
  EXPECT_EQ(rig.screen.cursor(), (ScreenPosition{7, 68}));  // no new line
  EXPECT_EQ(rig.screen.colour(), 2);
}

}  // namespace
}  // namespace vorna::test
