// The report's figures from small histories: the windows counted in
// calendar days (across a month end), the quizzes told apart, the trend,
// the confusions, the octaves and the advice.

#include "history/progress_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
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

// The answers of a quiz cut short count per note, octave and timbre and
// among the confusions; the quiz is counted and told apart, and is no
// point of the trend.
TEST(ProgressReport, AQuizCutShortCountsPerNoteButNotInTheTrend) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-03-01", "10:00:00", "2", {{"C", 1, "C", true}, {"C", 1, "C", true}, {"A", 2, "A", true}});
  // Cut short at the very same moment: still a quiz of its own.
  addQuiz(records, "2026-03-01", "10:00:00", "2", {{"C", 5, "A", false}, {"A", 5, "C", false}});
  addQuiz(records, "2026-03-01", "10:09:00", "2", {{"C", 1, "C", true}});
  const std::vector<std::string> timbres = {"gm:41", "sine", "piano", "sine", "sine", ""};
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].timbre = timbres[i];
    records[i].unfinished = i == 3 || i == 4 || i == 5;
  }
  // The last quiz is cut short too; between them a quiz of training in
  // another timbre.
  addQuiz(records, "2026-03-01", "10:10:00", "2", {{"A", 3, "A", true}});
  records.back().mode = "train";
  records.back().timbre = "gm:2";
  const ProgressReport report = buildProgressReport(records, day("2026-03-01"));
  EXPECT_EQ(report.quizzes, 4);
  EXPECT_EQ(report.questions, 7);
  EXPECT_EQ(report.unfinishedQuizzes, 2);
  EXPECT_EQ(report.unfinishedQuestions, 3);
  const NoteProgress* c = noteIn(report, "C");
  const NoteProgress* a = noteIn(report, "A");
  ASSERT_TRUE(c && a);
  EXPECT_EQ(c->all.asked, 4);
  EXPECT_EQ(c->all.right, 3);
  EXPECT_EQ(a->all.asked, 3);
  EXPECT_EQ(a->all.right, 2);
  EXPECT_EQ(c->trend, (std::vector<std::optional<int>>{100, std::nullopt})) << "the first quiz and the training";
  EXPECT_EQ(a->trend, (std::vector<std::optional<int>>{100, 100}));
  ASSERT_EQ(report.octaves.size(), 4u);
  EXPECT_EQ(report.octaves[3].octave, 5);
  EXPECT_EQ(report.octaves[3].all.asked, 2);
  ASSERT_FALSE(report.confusions.empty());
  EXPECT_EQ(report.confusions[0].count, 1);
  // In the setting's order, gm:N by N; the record without one in none.
  std::vector<std::string> names;
  for (const TimbreProgress& t : report.timbres)
    names.push_back(t.timbre + " " + std::to_string(t.all.right) + "/" + std::to_string(t.all.asked));
  EXPECT_EQ(names, (std::vector<std::string>{"sine 1/3", "piano 1/1", "gm:2 1/1", "gm:41 1/1"}));
}

// A history of quizzes cut short only: their answers are counted, and
// there is no advice (nor a rate of no answers to give one).
TEST(ProgressReport, OnlyQuizzesCutShortGiveNoAdvice) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-03-01", "10:00:00", "2", answersFor("C", 2, 1));
  addQuiz(records, "2026-03-01", "10:05:00", "3", answersFor("A", 1, 0));
  for (HistoryRecord& r : records) r.unfinished = true;
  const ProgressReport report = buildProgressReport(records, day("2026-03-01"));
  EXPECT_EQ(report.quizzes, 2);
  EXPECT_EQ(report.unfinishedQuizzes, 2);
  EXPECT_EQ(report.unfinishedQuestions, 3);
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_TRUE(report.notes[0].trend.empty());
  EXPECT_FALSE(report.advice.has_value());
}

TEST(ProgressReport, AdviceFromTheLastThreeQuizzesWithTheLatestNotes) {
  struct Quiz {
    const char* notes;
    std::vector<Answer> answers;
    bool unfinished = false;  // cut short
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
      {"a quiz cut short is not one of the three", {{"2", ca(10, 10)}, {"2", ca(10, 10)}, {"2", ca(0, 0), true}},
       2, 100, 0, "", {}},
      {"nor are its notes in play the latest", {{"2", ca(9, 9)}, {"2", ca(10, 8)}, {"2", ca(9, 9)}, {"3", caf(0), true}},
       3, 90, 3, "F", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<HistoryRecord> records;
    int minute = 10;
    for (const Quiz& q : c.quizzes) {
      addQuiz(records, "2026-03-01", "10:" + std::to_string(minute++) + ":00", q.notes, q.answers);
      for (std::size_t i = records.size() - q.answers.size(); i < records.size(); ++i)
        records[i].unfinished = q.unfinished;
    }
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

namespace vorna::test {
namespace {

struct Quiz {
  const char* date;
  const char* time;
  int questions;
};

// Days practised and streaks in local calendar days: across a month end,
// with a day missed, with today not practised yet, across the summer-time
// changes of 2026 in Europe (29 March 02:00 -> 03:00, 25 October 03:00 ->
// 02:00), and with a quiz dated after today.
TEST(ProgressReport, DaysAndStreaks) {
  struct Case {
    const char* what;
    const char* today;
    std::vector<Quiz> quizzes;
    int practised, current, longest;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"across a month end", "2026-03-02",
       {{"2026-02-27", "20:00:00", 5}, {"2026-02-28", "07:00:00", 5}, {"2026-03-01", "23:59:59", 5},
        {"2026-03-02", "00:00:00", 5}}, 4, 4, 4},
      {"a day missed; today not yet", "2026-02-03",
       {{"2026-01-30", "10:00:00", 5}, {"2026-01-31", "10:00:00", 5}, {"2026-02-02", "10:00:00", 5}}, 3, 1, 2},
      {"two days without", "2026-02-04", {{"2026-02-02", "10:00:00", 5}}, 1, 0, 1},
      {"through the spring change", "2026-03-30",
       {{"2026-03-28", "23:50:00", 5}, {"2026-03-29", "01:59:00", 5}, {"2026-03-29", "03:00:30", 5},
        {"2026-03-30", "08:00:00", 5}}, 3, 3, 3},
      {"through the autumn change", "2026-10-26",
       {{"2026-10-24", "22:00:00", 5}, {"2026-10-25", "02:50:00", 5}, {"2026-10-25", "02:10:00", 5}}, 2, 2, 2},
      {"a leap day", "2028-03-01", {{"2028-02-28", "10:00:00", 5}, {"2028-02-29", "10:00:00", 5}}, 2, 2, 2},
      {"a quiz after today counts no day", "2026-03-02",
       {{"2026-03-02", "09:00:00", 5}, {"2026-03-05", "09:00:00", 5}}, 1, 1, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<HistoryRecord> records;
    for (const Quiz& q : c.quizzes) addQuiz(records, q.date, q.time, "2", answersFor("C", q.questions, 1));
    const ProgressReport report = buildProgressReport(records, day(c.today));
    EXPECT_EQ(report.days.practised, c.practised) << c.what;
    EXPECT_EQ(report.days.currentStreak, c.current) << c.what;
    EXPECT_EQ(report.days.longestStreak, c.longest) << c.what;
    ASSERT_EQ(report.days.last14.size(), 14u) << c.what;
    EXPECT_EQ(report.days.last14.back().day, day(c.today)) << c.what;
  }
}

// Trials and minutes of the last 14 days: a quiz right after another lasts
// the time between their ends, a lone one 10 s a question; a summer-time
// jump inside a day makes no quiz an hour long.
TEST(ProgressReport, TrialsAndTimeOfTheLast14Days) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-03-16", "10:00:00", "2", answersFor("C", 5, 5));   // 15 days ago: outside
  addQuiz(records, "2026-03-17", "10:00:00", "2", answersFor("C", 5, 5));   // 50 s
  addQuiz(records, "2026-03-17", "10:01:30", "2", answersFor("C", 5, 5));   // 90 s after the one before
  addQuiz(records, "2026-03-29", "01:59:00", "2", answersFor("C", 20, 5));  // 200 s
  addQuiz(records, "2026-03-29", "03:00:30", "2", answersFor("C", 20, 5));  // 3690 s on the clock: 200 s
  addQuiz(records, "2026-03-30", "08:00:00", "2", answersFor("C", 6, 5));   // today: 60 s
  const ProgressReport report = buildProgressReport(records, day("2026-03-30"));
  const std::vector<DayPractice>& days = report.days.last14;
  ASSERT_EQ(days.size(), 14u);
  EXPECT_EQ(days.front().day, day("2026-03-17"));
  EXPECT_EQ(days.front().questions, 10);
  EXPECT_EQ(days.front().seconds, 140);
  EXPECT_EQ(days[12].questions, 40);
  EXPECT_EQ(days[12].seconds, 400);
  EXPECT_EQ(days[13].questions, 6);
  EXPECT_EQ(days[13].seconds, 60);
  EXPECT_EQ(days[5].questions, 0);
  EXPECT_EQ(report.days.practised, 4);
}

// The last quiz of mode `test`: its rate, how long ago, the mean error in
// semitones of the answers that name a note (the shorter way round the
// octave); and whether a test is due after a week of practice without one.
TEST(ProgressReport, TheLastTestAndWhenOneIsDue) {
  const auto asTest = [](std::vector<HistoryRecord>& records, std::size_t from) {
    for (std::size_t i = from; i < records.size(); ++i) records[i].mode = "test";
  };
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-03-01", "10:00:00", "12", answersFor("C", 5, 5));
  std::size_t from = records.size();
  addQuiz(records, "2026-03-02", "10:00:00", "12",
          {{"C", 3, "C", true}, {"C", 3, "D", false}, {"B", 3, "c", false}, {"A", 3, "la", false}});
  asTest(records, from);
  addQuiz(records, "2026-03-09", "10:00:00", "12", answersFor("C", 5, 5));  // training after it
  ProgressReport report = buildProgressReport(records, day("2026-03-10"));
  ASSERT_TRUE(report.lastTest.has_value());
  EXPECT_EQ(report.lastTest->date, "2026-03-02");
  EXPECT_EQ(report.lastTest->daysAgo, 8);
  EXPECT_EQ(report.lastTest->tally.asked, 4);
  EXPECT_EQ(report.lastTest->tally.right, 1);
  ASSERT_TRUE(report.lastTest->meanError.has_value());
  EXPECT_DOUBLE_EQ(*report.lastTest->meanError, 1.0) << "0, 2 and 1 semitones; \"la\" names no note";
  EXPECT_TRUE(report.testDue);

  EXPECT_FALSE(buildProgressReport(records, day("2026-03-08")).testDue) << "6 days after the test";
  EXPECT_FALSE(buildProgressReport(records, day("2026-03-20")).testDue) << "no practice in the last 7 days";
  std::vector<HistoryRecord> untested;
  addQuiz(untested, "2026-03-01", "10:00:00", "2", answersFor("C", 5, 5));
  EXPECT_FALSE(buildProgressReport(untested, day("2026-03-05")).testDue) << "not a week of practice yet";
  addQuiz(untested, "2026-03-08", "10:00:00", "2", answersFor("C", 5, 5));
  const ProgressReport dueWithoutTest = buildProgressReport(untested, day("2026-03-08"));
  EXPECT_TRUE(dueWithoutTest.testDue);
  EXPECT_FALSE(dueWithoutTest.lastTest.has_value());
}

}  // namespace
}  // namespace vorna::test

namespace vorna::test {
namespace {

// Two histories read one after the other (the newer first): the trend and
// the advice take the latest quizzes by their date and time.
TEST(ProgressReport, TheTrendAndTheAdviceByDateWhateverTheOrderRead) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-03-05", "10:00:00", "3", answersFor("C", 4, 4));  // newer machine's file
  addQuiz(records, "2026-03-06", "10:00:00", "3", answersFor("C", 4, 2));
  addQuiz(records, "2026-03-01", "10:00:00", "2", answersFor("C", 4, 0));  // older one's, read after
  addQuiz(records, "2026-03-02", "10:00:00", "2", answersFor("C", 4, 1));
  const ProgressReport report = buildProgressReport(records, day("2026-03-06"));
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].trend, (std::vector<std::optional<int>>{0, 25, 100, 50}));
  ASSERT_TRUE(report.advice.has_value());
  EXPECT_EQ(report.advice->notes, "3") << "the latest quiz's notes in play";
  EXPECT_EQ(report.advice->quizzes, 2);
}

}  // namespace
}  // namespace vorna::test

namespace vorna::test {
namespace {

// The chart's weeks end today: days 0-6 ago are the last week, 7-13 the
// one before; 26 weeks back and after today are outside.
TEST(ProgressReport, WeeksOfTheChart) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2025-09-29", "10:00:00", "2", answersFor("C", 9, 9));  // 182 days ago: outside
  addQuiz(records, "2025-09-30", "10:00:00", "2", answersFor("C", 1, 1));  // 181 days: the first week
  addQuiz(records, "2026-03-23", "10:00:00", "2", answersFor("C", 4, 1));  // 7 days ago
  addQuiz(records, "2026-03-24", "10:00:00", "2", answersFor("C", 2, 2));  // 6 days ago
  std::size_t from = records.size();
  addQuiz(records, "2026-03-30", "10:00:00", "2", answersFor("A", 2, 1));  // today, a test
  for (std::size_t i = from; i < records.size(); ++i) records[i].mode = "test";
  addQuiz(records, "2026-04-02", "10:00:00", "2", answersFor("C", 5, 5));  // after today
  const ProgressReport report = buildProgressReport(records, day("2026-03-30"));
  ASSERT_EQ(report.weeks.size(), static_cast<std::size_t>(chartWeeks));
  const auto c = [&](std::size_t week) { return report.weeks[week].notes[1]; };  // C is place 1
  EXPECT_EQ(c(0).asked, 1);
  EXPECT_EQ(c(24).asked, 4);
  EXPECT_EQ(c(24).right, 1);
  EXPECT_EQ(c(25).asked, 2);
  EXPECT_EQ(report.weeks[25].notes[2].asked, 2);  // A
  EXPECT_TRUE(report.weeks[25].test);
  EXPECT_FALSE(report.weeks[24].test);
}

// The median response time per note and week, read from logarithmic bins
// 2^(1/4) wide (about 19 %): within 10 % of the true median. A week whose
// records have no time (an older file has no such column) has no median.
TEST(ProgressReport, MedianResponseTimePerWeek) {
  struct Week {
    const char* date;
    std::vector<std::int64_t> times;  // of C's answers; none: no time recorded
    std::optional<double> median;     // the true (lower) median in ms
  };
  const std::vector<Week> weeks = {
      {"2026-03-30", {900, 1200, 5000}, 1200},        // this week
      {"2026-03-23", {2500, 400, 3000, 2600}, 2500},  // the lower of the middle two
      {"2026-03-16", {}, std::nullopt},               // answered, no times
      {"2026-03-09", {40, 150000, 150000}, 150000},   // beyond the last bin: read as its middle
  };
  std::vector<HistoryRecord> records;
  for (const Week& week : weeks) {
    const std::size_t from = records.size();
    const std::size_t count = week.times.empty() ? 2 : week.times.size();
    addQuiz(records, week.date, "10:00:00", "2", answersFor("C", static_cast<int>(count), 1));
    for (std::size_t i = 0; i < week.times.size(); ++i) records[from + i].responseMs = week.times[i];
  }
  const ProgressReport report = buildProgressReport(records, day("2026-03-30"));
  for (std::size_t ago = 0; ago < weeks.size(); ++ago) {
    SCOPED_TRACE(weeks[ago].date);
    const ResponseTimes& c = report.weeks[chartWeeks - 1 - ago].times[1];
    const std::optional<double> median = c.medianMs();
    ASSERT_EQ(median.has_value(), weeks[ago].median.has_value());
    if (!median) continue;
    const double truth = std::min(*weeks[ago].median, 100.0 * std::exp2(40 / 4.0));
    EXPECT_NEAR(*median / truth, 1.0, 0.10);
  }
  EXPECT_FALSE(report.weeks[chartWeeks - 1].times[2].medianMs()) << "A was not asked";

  // An older file, without the response_ms column: rates, no times.
  const HistoryReading old = readHistory(
      "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n"
      "2026-03-30\t10:00:00\t5\t2\t1\tC\t4\tc\tright\n"
      "2026-03-30\t10:00:00\t5\t2\t2\tC\t4\ta\twrong\n");
  ASSERT_FALSE(old.headerFault);
  const ProgressReport oldReport = buildProgressReport(old.records, day("2026-03-30"));
  EXPECT_EQ(oldReport.weeks[chartWeeks - 1].notes[1].asked, 2);
  EXPECT_FALSE(oldReport.weeks[chartWeeks - 1].times[1].medianMs());
}

// Training records: one session however its notes in play grow (F joins
// in its course), counted beside the quizzes; per note the median time
// and mastery by the training's rule over its last 20 training trials;
// and the advice by that rule.
HistoryRecord trainingTrial(const char* date, const char* notes, int number, const char* note, bool right,
                            std::int64_t ms) {
  HistoryRecord r;
  r.date = date;
  r.time = "10:00:00";
  r.notes = notes;
  r.question = number;
  r.note = note;
  r.octave = 3;
  r.typed = right ? note : "D";
  r.right = right;
  r.mode = "train";
  r.responseMs = ms;
  r.replays = 0;
  r.semitones = right ? 0 : 2;
  return r;
}

TEST(ProgressReport, TrainingByTheMasteryRule) {
  std::vector<HistoryRecord> records;
  addQuiz(records, "2026-02-27", "20:00:00", "2", answersFor("C", 2, 2));
  // One session of 50 trials: C and A right and quick 20 times each, then
  // F joins (the notes column goes from 2 to 3) and is missed once.
  int n = 0;
  for (int i = 0; i < 20; ++i) {
    records.push_back(trainingTrial("2026-03-01", "2", ++n, "C", true, 1000 + i));
    records.push_back(trainingTrial("2026-03-01", "2", ++n, "A", true, i < 10 ? 1500 : 2500));
  }
  for (int i = 0; i < 10; ++i) records.push_back(trainingTrial("2026-03-01", "3", ++n, "F", i != 0, 1200));
  const MasteryBounds bounds;
  ProgressTally tally(day("2026-03-02"), bounds);
  for (const HistoryRecord& r : records) tally.add(r);
  ProgressReport report = tally.report();
  EXPECT_EQ(report.quizzes, 2) << "the quiz and one training session";
  EXPECT_EQ(report.trainingSessions, 1);
  EXPECT_EQ(report.trainingTrials, 50);
  EXPECT_EQ(report.questions, 52);
  const NoteProgress* c = noteIn(report, "C");
  const NoteProgress* a = noteIn(report, "A");
  const NoteProgress* f = noteIn(report, "F");
  ASSERT_TRUE(c && a && f);
  ASSERT_TRUE(c->medianMs && a->medianMs && f->medianMs);
  EXPECT_DOUBLE_EQ(*c->medianMs, 1009.5);
  EXPECT_TRUE(*c->mastered);
  EXPECT_DOUBLE_EQ(*a->medianMs, 2000.0) << "the mean of the middle two, 1500 and 2500";
  EXPECT_TRUE(*a->mastered) << "at most the bound";
  EXPECT_FALSE(*f->mastered) << "10 trials of a window of 20";
  ASSERT_TRUE(report.trainingAdvice);
  EXPECT_EQ(report.trainingAdvice->notesInPlay, 3);
  EXPECT_EQ(report.trainingAdvice->notMastered, std::vector<std::string>{"F"});
  EXPECT_EQ(report.trainingAdvice->nextNote, "B");
  EXPECT_FALSE(report.trainingAdvice->nextJustJoined);

  // A's last ten slower: no longer mastered under a bound of 1.9 s; and
  // without F, all mastered, F is the note that joins next.
  std::vector<HistoryRecord> twoNotes(records.begin(), records.end() - 10);
  ProgressTally strict(day("2026-03-02"), MasteryBounds{20, 0.9, 1900});
  for (const HistoryRecord& r : twoNotes) strict.add(r);
  report = strict.report();
  EXPECT_FALSE(*noteIn(report, "A")->mastered);
  EXPECT_EQ(report.trainingAdvice->notMastered, std::vector<std::string>{"A"});
  EXPECT_EQ(report.trainingAdvice->nextNote, "F");
  ProgressTally usual(day("2026-03-02"), bounds);
  for (const HistoryRecord& r : twoNotes) usual.add(r);
  report = usual.report();
  EXPECT_TRUE(report.trainingAdvice->nextJustJoined);
  EXPECT_EQ(report.trainingAdvice->notesInPlay, 3);
  EXPECT_EQ(report.trainingAdvice->nextNote, "F");
  EXPECT_TRUE(report.trainingAdvice->notMastered.empty());

  // Without training there is no training advice and no figure of it.
  ProgressTally quizzes(day("2026-03-02"), bounds);
  quizzes.add(records.front());
  report = quizzes.report();
  EXPECT_FALSE(report.trainingAdvice);
  EXPECT_FALSE(noteIn(report, "C")->medianMs);
  EXPECT_EQ(report.trainingSessions, 0);
}

}  // namespace
}  // namespace vorna::test
