// The records the recorder takes from the quiz's state: one per judged
// answer, handed on in one piece when the results are reached, nothing for
// a quiz that never reaches them.

#include "history/quiz_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiz/answer.h"
#include "quiz/note_table.h"
#include "quiz/pace.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

struct Appended {
  std::vector<std::vector<HistoryRecord>> quizzes;
};

QuizRecorder recorderInto(Appended& out) {
  return QuizRecorder([] { return LocalDateTime{2026, 3, 29, 3, 4, 5}; },
                      [&out](const std::vector<HistoryRecord>& records) { out.quizzes.push_back(records); });
}

QuizState startedQuiz(Single pace, Single notes) {
  QuizState state;
  fillNoteNames(state);
  state.paceFactor = pace;
  state.notesInPlay = notes;
  return state;
}

// What the question loop leaves in the state after one answer.
void judge(QuizRecorder& recorder, QuizState& state, int noteIndex, int octave, const std::string& typedUtf8) {
  state.noteIndex = Single(noteIndex);
  state.expectedName = state.noteNames[static_cast<std::size_t>(noteIndex)];
  state.octave = Single(octave);
  state.typedAnswer = sjis(typedUtf8);
  state.answer = foldAnswer(state.typedAnswer);
  recorder.answerJudged(state);
  state.questionsAsked = state.questionsAsked + Single(1);
}

TEST(QuizRecorder, OneRecordPerAnswerHandedOnAtTheResults) {
  Appended out;
  QuizRecorder recorder = recorderInto(out);
  QuizState state = startedQuiz(paceForKeyValue(1), Single(3));
  judge(recorder, state, 1, 5, "c");
  judge(recorder, state, 8, 1, "f #");  // index 8 with 3 notes: not asked by a real quiz, but named as drawn
  judge(recorder, state, 3, 2, "Ｆ");
  EXPECT_TRUE(out.quizzes.empty()) << "nothing is written before the results";
  recorder.resultsReached(state);
  ASSERT_EQ(out.quizzes.size(), 1u);
  const std::vector<HistoryRecord>& r = out.quizzes[0];
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(historyLines(r),
            "2026-03-29\t03:04:05\t1\t3\t1\tC\t5\tc\tright\tquiz\t\t\t\n"
            "2026-03-29\t03:04:05\t1\t3\t2\tF#\t1\tf #\tright\tquiz\t\t\t\n"
            "2026-03-29\t03:04:05\t1\t3\t3\tF\t2\tＦ\twrong\tquiz\t\t\t\n");
}

TEST(QuizRecorder, PaceAndNotesAsTheQuizHasThem) {
  struct Case {
    Single pace;
    Single notes;
    const char* paceText;
    const char* notesText;
  };
  for (const Case& c : {Case{defaultPace, Single(2), "5", "2"}, Case{paceForKeyValue(9), Single(12), "9", "12"},
                        Case{Single::exactly(1.25f), Single::exactly(2.5f), "1.25", "2.5"}}) {
    QuizState state = startedQuiz(c.pace, c.notes);
    state.expectedName = "C";
    const HistoryRecord r = recordOfAnswer(state);
    EXPECT_EQ(r.pace, c.paceText);
    EXPECT_EQ(r.notes, c.notesText);
  }
}

TEST(QuizRecorder, AQuizThatEndsEarlyLeavesNothingForTheNext) {
  Appended out;
  QuizRecorder recorder = recorderInto(out);
  QuizState first = startedQuiz(defaultPace, Single(2));
  judge(recorder, first, 1, 3, "C");
  judge(recorder, first, 2, 3, "C");
  // No results: the quiz began again. The next quiz's first answer starts afresh.
  QuizState second = startedQuiz(defaultPace, Single(2));
  judge(recorder, second, 2, 4, "a");
  recorder.resultsReached(second);
  ASSERT_EQ(out.quizzes.size(), 1u);
  ASSERT_EQ(out.quizzes[0].size(), 1u);
  EXPECT_EQ(out.quizzes[0][0].note, "A");
  EXPECT_EQ(out.quizzes[0][0].question, 1);
  // Results reached again without answers (cannot happen in a quiz): nothing.
  recorder.resultsReached(second);
  EXPECT_EQ(out.quizzes.size(), 1u);
}

}  // namespace
}  // namespace vorna
