// The report's figures from small histories: the windows counted in
// calendar days (across a month end), the quizzes told apart, the trend,
// the confusions, the octaves and the advice.

#include "history/progress_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/civil_date.h"
#include "support/history_fixtures.h"

namespace vorna::test {
namespace {

int day(const char* iso) { return dayNumberOf(*parseIsoDate(iso)); }

const NoteProgress* noteIn(const ProgressReport& report, const std::string& name) {
  for (const NoteProgress& n : report.notes)
    if (n.name == name) return &n;
  return nullptr;
}

// Today is 2 March 2026: the last 7 days run from 24 February, the last
// 30 days from 1 February (February has 28 days).
TEST(ProgressReport, WindowsAreCalendarDaysAcrossAMonthEnd) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-01-31", "20:00:00", "2", answersFor("C", 4, 1));  // outside both windows
  addQuiz(records, "2026-02-01", "07:00:00", "2", answersFor("C", 2, 2));  // 30 days
  addQuiz(records, "2026-02-23", "23:59:59", "2", answersFor("C", 3, 3));  // 30 days
  addQuiz(records, "2026-02-24", "00:00:00", "2", answersFor("C", 5, 4));  // 7 and 30 days
  addQuiz(records, "2026-03-02", "09:30:00", "2", answersFor("A", 1, 1));  // today
  const ProgressReport report = buildProgressReport(records, day("2026-03-02"));

  EXPECT_EQ(report.quizzes, 5);
  EXPECT_EQ(report.questions, 15);
  EXPECT_EQ(report.firstDate, "2026-01-31");
  EXPECT_EQ(report.lastDate, "2026-03-02");
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_EQ(report.notes[0].name, "C");  // teaching order, not the order met
  const NoteProgress& c = report.notes[0];
  EXPECT_EQ(c.last7Days.asked, 5);
  EXPECT_EQ(c.last7Days.right, 4);
  EXPECT_EQ(c.last30Days.asked, 10);
  EXPECT_EQ(c.last30Days.right, 9);
  EXPECT_EQ(c.all.asked, 14);
  EXPECT_EQ(c.all.right, 10);
  EXPECT_EQ(report.notes[1].last7Days.asked, 1);
}

// A quiz dated after today (a clock set wrong once, a file from another
// machine) would stay in the recent windows for ever: it counts only in
// all, and apart.
TEST(ProgressReport, QuizzesDatedAfterTodayAreInNoWindow) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-03-02", "09:30:00", "2", answersFor("C", 2, 2));  // today
  addQuiz(records, "2026-03-03", "00:00:00", "2", answersFor("C", 3, 1));  // tomorrow
  addQuiz(records, "2031-07-01", "12:00:00", "2", answersFor("C", 4, 0));
  const ProgressReport report = buildProgressReport(records, day("2026-03-02"));
  EXPECT_EQ(report.futureQuizzes, 2);
  EXPECT_EQ(report.futureQuestions, 7);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].last7Days.asked, 2);
  EXPECT_EQ(report.notes[0].last30Days.asked, 2);
  EXPECT_EQ(report.notes[0].all.asked, 9);
  EXPECT_EQ(report.lastDate, "2031-07-01");
  EXPECT_EQ(buildProgressReport(records, day("2031-07-01")).futureQuizzes, 0);
}

TEST(ProgressReport, RatesAsTheResultsScreenShowsThem) {
  struct Case {
    int asked, right;
    std::optional<int> rate;
  };
  // 2 of 3: 66.67 rounded, as the results table shows it; 1 of 8 is 12.5,
  // rounded away from zero.
  for (const Case c : {Case{3, 2, 67}, Case{8, 1, 13}, Case{100, 53, 53}, Case{7, 0, 0}, Case{0, 0, std::nullopt},
                       Case{100000, 99999, 100}}) {
    EXPECT_EQ((Tally{c.asked, c.right}.rate()), c.rate) << c.right << " of " << c.asked;
  }
}

TEST(ProgressReport, AQuizBeginsWhereItsQuestionsStartAgain) {
  std::vector<HistoryRecord> records;
  // Two quizzes in the same second with the same settings, and an older
  // file's records without question numbers.
  addQuiz(records, "2026-03-01", "10:00:00", "2", answersFor("C", 5, 5));
  addQuiz(records, "2026-03-01", "10:00:00", "2", answersFor("A", 5, 0));
  addQuiz(records, "2026-03-01", "10:05:00", "2", answersFor("A", 2, 2));
  addQuiz(records, "2026-03-01", "10:06:00", "2", answersFor("A", 2, 2));
  for (std::size_t i = 10; i < records.size(); ++i) records[i].question = 0;
  const ProgressReport report = buildProgressReport(records, day("2026-03-01"));
  EXPECT_EQ(report.quizzes, 4);
  const NoteProgress* a = noteIn(report, "A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->trend, (std::vector<std::optional<int>>{std::nullopt, 0, 100, 100}));
}

TEST(ProgressReport, TheTrendCoversTheLastTenQuizzes) {
  std::vector<HistoryRecord> records;
  for (int q = 0; q < 12; ++q) {
    const std::string time = "10:" + std::to_string(10 + q) + ":00";
    addQuiz(records, "2026-03-01", time, "3", joined(answersFor("C", 10, q), answersFor("F", q % 2, q % 2)));
  }
  const ProgressReport report = buildProgressReport(records, day("2026-03-01"));
  const NoteProgress* c = noteIn(report, "C");
  const NoteProgress* f = noteIn(report, "F");
  ASSERT_TRUE(c && f);
  ASSERT_EQ(c->trend.size(), 10u);
  EXPECT_EQ(c->trend.front(), 20);  // the third quiz: 2 of 10
  EXPECT_EQ(c->trend.back(), 100);  // the twelfth: capped by 10 questions
  EXPECT_EQ(f->trend[0], std::nullopt);
  EXPECT_EQ(f->trend[1], 100);
  EXPECT_EQ(noteIn(report, "A"), nullptr);  // never asked: no row
}

TEST(ProgressReport, ConfusionsCountWhatTheQuizCompared) {
  std::vector<HistoryRecord> records;
  // clang-format off
  addQuiz(records, "2026-03-01", "10:00:00", "12",
          {{"C", 3, "c#", false}, {"C", 4, "C#", false}, {"C", 2, "c #", false},  // all fold to C#
           {"F#", 1, "F", false}, {"F#", 2, "f", false},
           {"A", 5, "Ｃ", false},  // not a note name: kept as typed
           {"A", 5, "Ｃ", false}, {"A", 5, "Ｃ", false},
           {"D", 1, "d", true},
           {"G", 3, "A", false}});
  // clang-format on
  const ProgressReport report = buildProgressReport(records, day("2026-03-01"));
  ASSERT_EQ(report.confusions.size(), 4u);
  // Most frequent first; among equals, the note heard in teaching order.
  EXPECT_EQ(report.confusions[0].heard, "C");
  EXPECT_EQ(report.confusions[0].typed, "C#");
  EXPECT_EQ(report.confusions[0].count, 3);
  EXPECT_EQ(report.confusions[1].heard, "A");
  EXPECT_EQ(report.confusions[1].typed, "Ｃ");
  EXPECT_EQ(report.confusions[2].heard, "F#");
  EXPECT_EQ(report.confusions[2].typed, "F");
  EXPECT_EQ(report.confusions[2].count, 2);
  EXPECT_EQ(report.confusions[3].heard, "G");
}

TEST(ProgressReport, RatePerOctave) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-03-01", "10:00:00", "2",
          {{"C", 1, "C", true}, {"C", 1, "A", false}, {"A", 1, "A", true}, {"A", 5, "A", true}, {"A", 5, "C", false}});
  const ProgressReport report = buildProgressReport(records, day("2026-03-01"));
  ASSERT_EQ(report.octaves.size(), 2u);
  EXPECT_EQ(report.octaves[0].octave, 1);
  EXPECT_EQ(report.octaves[0].all.asked, 3);
  EXPECT_EQ(report.octaves[0].all.rate(), 67);
  EXPECT_EQ(report.octaves[1].octave, 5);
  EXPECT_EQ(report.octaves[1].all.rate(), 50);
}

TEST(ProgressReport, AdviceFromTheLastThreeQuizzesWithTheLatestNotes) {
  struct Quiz {
    const char* notes;
    std::vector<Answer> answers;
  };
  struct Case {
    const char* what;
    std::vector<Quiz> quizzes;
    int quizzesRead;
    int rate;
    int notesNext;
    const char* nextNote;
    std::vector<std::pair<std::string, int>> belowChance;
  };
  const auto ca = [](int cRight, int aRight) {
    return joined(answersFor("C", 10, cRight), answersFor("A", 10, aRight));
  };
  const auto caf = [](int right) {
    return joined(joined(answersFor("C", 10, right), answersFor("A", 10, right)), answersFor("F", 10, right));
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"three quizzes at 90 % call for F", {{"2", ca(9, 9)}, {"2", ca(10, 8)}, {"2", ca(9, 9)}}, 3, 90, 3, "F", {}},
      // 53 of 60 is 88.33: below 90 however it is rounded.
      {"89 % keeps the notes", {{"2", ca(10, 8)}, {"2", ca(9, 9)}, {"2", ca(9, 8)}}, 3, 88, 0, "", {}},
      {"only the latest three count", {{"2", ca(0, 0)}, {"2", ca(10, 10)}, {"2", ca(10, 10)}, {"2", ca(10, 10)}}, 3,
       100, 3, "F", {}},
      {"two quizzes are not enough", {{"2", ca(10, 10)}, {"2", ca(10, 10)}}, 2, 100, 0, "", {}},
      {"quizzes with other notes are passed over",
       {{"3", caf(10)}, {"3", caf(10)}, {"2", ca(10, 10)}, {"3", caf(10)}}, 3, 100, 4, "B", {}},
      {"twelve notes have no next note", {{"12", answersFor("C", 5, 5)}, {"12", answersFor("C", 5, 5)},
                                          {"12", answersFor("C", 5, 5)}}, 3, 100, 0, "", {}},
      // 3 notes: guessing gives 33 %; A at 30 % (step 0) is below it, C at
      // 40 % (step 1) is not.
      {"a note below guessing is named", {{"3", joined(joined(answersFor("C", 10, 4), answersFor("A", 10, 3)),
                                                        answersFor("F", 10, 9))}},
       1, 53, 0, "", {{"A", 30}}},
      {"a fractional count adds the next whole note", {{"2.5", ca(10, 10)}, {"2.5", ca(10, 10)}, {"2.5", ca(10, 10)}},
       3, 100, 3, "F", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<HistoryRecord> records;
    int minute = 10;
    for (const Quiz& q : c.quizzes)
      addQuiz(records, "2026-03-01", "10:" + std::to_string(minute++) + ":00", q.notes, q.answers);
    const ProgressReport report = buildProgressReport(records, day("2026-03-01"));
    ASSERT_TRUE(report.advice.has_value()) << c.what;
    const Advice& a = *report.advice;
    EXPECT_EQ(a.quizzes, c.quizzesRead) << c.what;
    EXPECT_EQ(a.rate, c.rate) << c.what;
    EXPECT_EQ(a.notesNext, c.notesNext) << c.what;
    EXPECT_EQ(a.nextNote, c.nextNote) << c.what;
    EXPECT_EQ(a.belowChance, c.belowChance) << c.what;
  }
}

TEST(ProgressReport, NothingToReportWithoutRecords) {
  const ProgressReport report = buildProgressReport({}, day("2026-03-01"));
  EXPECT_EQ(report.quizzes, 0);
  EXPECT_TRUE(report.notes.empty());
  EXPECT_FALSE(report.advice.has_value());
}

}  // namespace
}  // namespace vorna::test
