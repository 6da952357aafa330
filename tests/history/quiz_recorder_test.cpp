// The records the recorder takes from the quiz's state: one per judged
// answer, handed on in one piece when the results are reached; a quiz
// that never reaches them hands its answers on marked unfinished when
// asked, once.

#include "history/quiz_recorder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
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
            "2026-03-29\t03:04:05\t1\t3\t1\tC\t5\tc\tright\tquiz\t\t\t\t\t\n"
            "2026-03-29\t03:04:05\t1\t3\t2\tF#\t1\tf #\tright\tquiz\t\t\t\t\t\n"
            "2026-03-29\t03:04:05\t1\t3\t3\tF\t2\tＦ\twrong\tquiz\t\t\t\t\t\n");
}

// The response time runs from the note's queueing (questionPlayed) to
// the verdict, on the monotonic clock given; none without a clock, and
// none for an answer whose note was not seen played.
TEST(QuizRecorder, ResponseTimeFromTheNoteToTheVerdict) {
  Appended out;
  std::int64_t now = 10'000;
  QuizRecorder recorder([] { return LocalDateTime{2026, 3, 29, 3, 4, 5}; },
                        [&out](const std::vector<HistoryRecord>& records) { out.quizzes.push_back(records); },
                        [&now] { return now; });
  QuizState state = startedQuiz(defaultPace, Single(2));
  recorder.questionPlayed(state);
  now += 1834;
  judge(recorder, state, 1, 3, "C");
  now += 5000;  // the tally, the waits and the interference notes
  recorder.questionPlayed(state);
  now += 612;
  judge(recorder, state, 2, 3, "A");
  judge(recorder, state, 2, 3, "A");  // no note seen for it
  recorder.resultsReached(state);
  ASSERT_EQ(out.quizzes.size(), 1u);
  ASSERT_EQ(out.quizzes[0].size(), 3u);
  EXPECT_EQ(out.quizzes[0][0].responseMs, 1834);
  EXPECT_EQ(out.quizzes[0][1].responseMs, 612);
  EXPECT_EQ(out.quizzes[0][2].responseMs, std::nullopt);
  for (const HistoryRecord& r : out.quizzes[0]) {
    EXPECT_EQ(r.mode, "quiz");
    EXPECT_EQ(r.replays, std::nullopt);
    EXPECT_EQ(r.semitones, std::nullopt);
  }
  EXPECT_NE(historyLines(out.quizzes[0]).find("\tC\tright\tquiz\t1834\t\t\t\t\n"), std::string::npos);
}

// Where the output tells when the question's note was heard, the response
// time runs from then: from its own note (the last queued when the note
// was played), not from a later one, and from the queueing where the
// output cannot tell.
TEST(QuizRecorder, ResponseTimeFromWhenTheNoteIsHeard) {
  Appended out;
  std::int64_t now = 10'000;
  std::uint64_t queued = 4;
  std::vector<std::uint64_t> asked;
  QuizRecorder recorder([] { return LocalDateTime{2026, 3, 29, 3, 4, 5}; },
                        [&out](const std::vector<HistoryRecord>& records) { out.quizzes.push_back(records); },
                        [&now] { return now; }, {},
                        QuizRecorder::NoteHeard{[&queued] { return queued; },
                                                [&asked](std::uint64_t note) -> std::optional<std::int64_t> {
                                                  asked.push_back(note);
                                                  if (note == 4) return 10'140;  // heard 140 ms after the queueing
                                                  return std::nullopt;
                                                }});
  QuizState state = startedQuiz(defaultPace, Single(2));
  recorder.questionPlayed(state);
  queued = 9;  // notes queued after the question's, before the answer
  now += 1834;
  judge(recorder, state, 1, 3, "C");
  recorder.questionPlayed(state);  // note 9: the output cannot tell
  now += 612;
  judge(recorder, state, 2, 3, "A");
  recorder.resultsReached(state);
  ASSERT_EQ(out.quizzes.size(), 1u);
  ASSERT_EQ(out.quizzes[0].size(), 2u);
  EXPECT_EQ(out.quizzes[0][0].responseMs, 1694);
  EXPECT_EQ(out.quizzes[0][1].responseMs, 612);
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{4, 9}));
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

// The answers of a quiz cut short, handed on once and marked unfinished;
// a completed quiz's are not, and leave nothing to hand on.
TEST(QuizRecorder, AQuizCutShortIsHandedOnUnfinished) {
  Appended out;
  QuizRecorder recorder = recorderInto(out);
  recorder.handOnUnfinished();
  EXPECT_TRUE(out.quizzes.empty()) << "no answer yet";
  QuizState done = startedQuiz(defaultPace, Single(2));
  judge(recorder, done, 1, 3, "C");
  recorder.resultsReached(done);
  recorder.handOnUnfinished();
  ASSERT_EQ(out.quizzes.size(), 1u) << "the completed quiz is not handed on again";
  EXPECT_FALSE(out.quizzes[0][0].unfinished);

  QuizState cut = startedQuiz(defaultPace, Single(2));
  judge(recorder, cut, 1, 3, "C");
  judge(recorder, cut, 2, 4, "c");
  recorder.handOnUnfinished();
  recorder.handOnUnfinished();
  ASSERT_EQ(out.quizzes.size(), 2u);
  ASSERT_EQ(out.quizzes[1].size(), 2u);
  for (const HistoryRecord& r : out.quizzes[1]) {
    EXPECT_TRUE(r.unfinished);
    EXPECT_EQ(r.date, "2026-03-29");
    EXPECT_EQ(r.time, "03:04:05");
  }
  EXPECT_EQ(out.quizzes[1][1].question, 2);
  EXPECT_NE(historyLines(out.quizzes[1]).find("\tA\t4\tc\twrong\tquiz\t\t\t\t\tyes\n"), std::string::npos)
      << historyLines(out.quizzes[1]);
}

// A fake sound path: the mark, and the note started since, by hand.
struct FakeNotes {
  bool marked = false;
  std::optional<std::string> started;  // the timbre of the note started since the mark
  NoteTimbreSource source() {
    return {[this] {
              marked = true;
              started.reset();
            },
            [this] { return marked && started ? *started : std::string(); }};
  }
};

// Each record names the timbre of the note started after its question's
// mark: at its verdict, or, when that note started only after it, once
// it has (at the next question, the results or the hand-on of a quiz cut
// short).
TEST(QuizRecorder, EachRecordNamesItsNotesTimbre) {
  struct Case {
    const char* what;
    bool startedBeforeTheVerdict;
    int endBy;  // 0: the next question, then the results; 1: the results; 2: cut short
    std::vector<std::string> timbres;
  };
  const std::vector<Case> cases = {
      {"started before the verdict", true, 1, {"sine", "piano"}},
      {"started after it, seen at the next question", false, 0, {"sine", "piano", "pluck"}},
      {"started after it, seen at the results", false, 1, {"sine", "piano"}},
      {"started after it, seen when cut short", false, 2, {"sine", "piano"}},
  };
  for (const Case& c : cases) {
    Appended out;
    FakeNotes notes;
    QuizRecorder recorder([] { return LocalDateTime{2026, 3, 29, 3, 4, 5}; },
                          [&out](const std::vector<HistoryRecord>& records) { out.quizzes.push_back(records); }, {},
                          notes.source());
    QuizState state = startedQuiz(defaultPace, Single(2));
    recorder.questionDrawing(state);
    notes.started = "sine";
    judge(recorder, state, 1, 3, "C");
    recorder.questionDrawing(state);
    if (c.startedBeforeTheVerdict) notes.started = "piano";
    judge(recorder, state, 2, 3, "A");
    if (!c.startedBeforeTheVerdict) notes.started = "piano";
    if (c.endBy == 0) {
      recorder.questionDrawing(state);
      notes.started = "pluck";
      judge(recorder, state, 1, 3, "C");
    }
    if (c.endBy == 2)
      recorder.handOnUnfinished();
    else
      recorder.resultsReached(state);
    ASSERT_EQ(out.quizzes.size(), 1u) << c.what;
    std::vector<std::string> timbres;
    for (const HistoryRecord& r : out.quizzes[0]) timbres.push_back(r.timbre);
    EXPECT_EQ(timbres, c.timbres) << c.what;
  }
}

// The hand-on of a quiz cut short, from another thread while the quiz
// goes on judging answers: every answer is handed on once, in one of the
// two, never lost nor twice.
TEST(QuizRecorder, AHandOnFromAnotherThreadKeepsEveryAnswerOnce) {
  std::vector<std::vector<HistoryRecord>> appended;
  QuizRecorder recorder([] { return LocalDateTime{2026, 3, 29, 3, 4, 5}; },
                        [&appended](const std::vector<HistoryRecord>& records) { appended.push_back(records); });
  QuizState state = startedQuiz(defaultPace, Single(2));
  judge(recorder, state, 1, 3, "C");
  std::thread other([&recorder] {
    for (int i = 0; i < 200; ++i) recorder.handOnUnfinished();
  });
  for (int i = 1; i < 400; ++i) judge(recorder, state, 1 + i % 2, 3, "C");
  other.join();
  recorder.handOnUnfinished();
  std::size_t handedOn = 0;
  for (const auto& records : appended) handedOn += records.size();
  EXPECT_EQ(handedOn, 400u);
}

}  // namespace
}  // namespace vorna
