#pragma once
// The progress report's figures, from the history's records: per note the
// questions and the rate over the last 7 days, the last 30 days and in all,
// and its rate in each of the last quizzes; the answers most often given
// for another note; the rate per octave and per timbre; and what to
// practise next. The answers of a quiz cut short (unfinished) count per
// note, octave and timbre, in the days practised and the confusions, and
// not in the trend nor the advice, which follow whole quizzes.
//
// Rates follow the quiz's results screen: a note's rate is right / asked x
// 100 in single precision rounded to a whole number, as the results table
// shows it; the rate over several quizzes, on which the advice rests, is
// floored as the quiz's overall rate is.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "history/history_record.h"
#include "history/training_carry_over.h"
#include "training/mastery.h"

namespace vorna {

inline constexpr int trendQuizzes = 10;   // quizzes in a note's trend line
inline constexpr int adviceQuizzes = 3;   // latest quizzes the advice reads
inline constexpr int advanceAtRate = 90;  // overall rate that calls for a note more
inline constexpr std::size_t confusionsShown = 5;

struct Tally {
  int asked = 0;
  int right = 0;
  // The rate as the results table rounds it; nullopt when nothing was asked.
  std::optional<int> rate() const;
};

struct NoteProgress {
  std::string name;  // as the quiz writes it: "C", "F#"
  Tally last7Days, last30Days, all;
  // Its rate in each of the last quizzes, oldest first; nullopt where the
  // quiz did not ask it.
  std::vector<std::optional<int>> trend;
  // By the training's mastery rule, over the note's last window of
  // training trials: the median time of their right answers, and whether
  // it is mastered; nullopt without a training trial of the note.
  std::optional<double> medianMs;
  std::optional<bool> mastered;
};

struct Confusion {
  std::string heard;  // the note asked
  std::string typed;  // what was answered, folded as the quiz folds it
  int count = 0;
};

struct OctaveProgress {
  int octave = 0;
  Tally all;
};

struct TimbreProgress {
  std::string timbre;  // as the history names it: "square", "gm:41"
  Tally all;
};

struct Advice {
  std::string notes;     // notes in play of the latest quiz, as recorded
  int quizzes = 0;       // quizzes read (up to adviceQuizzes) with those notes
  Tally tally;           // their answers together
  int rate = 0;          // floored, as the quiz's overall rate
  int notesNext = 0;     // the count to play with next; 0 when there is none
  std::string nextNote;  // the note that count adds, in teaching order
  int chanceRate = 0;    // the rate of guessing among the notes, whole percent
  // Notes of those quizzes whose rate stays below guessing (grade step 0).
  std::vector<std::pair<std::string, int>> belowChance;
};

// What the training's mastery rule advises, when the history holds
// training: the notes a session starts with next, those of them not
// mastered yet, and the note that joins once they are.
struct TrainingAdvice {
  int notesInPlay = 0;
  std::vector<std::string> notMastered;  // teaching order
  std::string nextNote;                  // empty once all twelve are in play
  bool nextJustJoined = false;           // the last note in play joined by mastery, not yet trained
  MasteryBounds bounds;
};

// One local calendar day of practice.
struct DayPractice {
  int day = 0;        // day number (dayNumberOf)
  int questions = 0;  // trials that day
  int seconds = 0;    // estimated time: see ProgressTally
};

struct PracticeDays {
  int practised = 0;      // days with a quiz, up to today
  int currentStreak = 0;  // consecutive days up to today (or up to yesterday, today not yet)
  int longestStreak = 0;
  std::vector<DayPractice> last14;  // today - 13 .. today, oldest first; 0 where none
};

// The latest quiz recorded with mode `test` (no feedback).
struct TestResult {
  std::string date;
  int daysAgo = 0;
  Tally tally;
  // Mean distance in semitones (0..6) between the note asked and the note
  // answered, over the answers that name a note; nullopt when none does.
  std::optional<double> meanError;
};

inline constexpr int chartWeeks = 26;  // weeks of the chart, the current one last

// One week of the chart: the 7 days ending on a day `weeksAgo` weeks
// before today.
// Response times in logarithmic bins, each 2^(1/4) (about 19 %) wider
// than the one before, from 100 ms up: bin 0 holds everything under
// 119 ms and the last everything from 86 s on. The median is read as the
// geometric middle of the bin that holds it, so it is within about 9 % of
// the true one; 160 bytes however many times are counted.
class ResponseTimes {
 public:
  static constexpr std::size_t bins = 40;
  void add(std::int64_t ms);
  std::optional<double> medianMs() const;  // nullopt when nothing was counted
  std::uint32_t counted() const { return total_; }

 private:
  std::array<std::uint32_t, bins> counts_{};
  std::uint32_t total_ = 0;
};

struct WeekProgress {
  std::array<Tally, 13> notes{};          // by teaching place, 1..12
  std::array<ResponseTimes, 13> times{};  // by teaching place; records with a response time
  bool test = false;                      // a quiz of mode test that week
};

struct ProgressReport {
  int quizzes = 0;
  int questions = 0;
  std::string firstDate, lastDate;
  // Quizzes dated after today (a clock set wrong, a file from elsewhere):
  // counted in all, in no window of recent days.
  int futureQuizzes = 0;
  int futureQuestions = 0;
  std::vector<NoteProgress> notes;      // teaching order, notes ever asked
  std::vector<Confusion> confusions;    // most frequent first, at most confusionsShown
  std::vector<OctaveProgress> octaves;  // octaves ever asked, lowest first
  // Timbres ever recorded, in the setting's order (gm:N by N); records
  // without one are in none.
  std::vector<TimbreProgress> timbres;
  // Quizzes cut short, and their answers, among the quizzes and questions
  // counted above.
  int unfinishedQuizzes = 0;
  int unfinishedQuestions = 0;
  std::optional<Advice> advice;  // none without a quiz that was not cut short
  // Training sessions and trials, and pitch tests, among the quizzes and
  // questions counted above.
  int trainingSessions = 0;
  int trainingTrials = 0;
  int tests = 0;
  std::optional<TrainingAdvice> trainingAdvice;  // with training only
  PracticeDays days;
  std::optional<TestResult> lastTest;
  // A week or more of practice since the last test (or since the start,
  // without one), and practice within the last 7 days.
  bool testDue = false;
  // The last chartWeeks weeks, oldest first (the last one ends today).
  std::vector<WeekProgress> weeks;
};

// Whether `r` begins a quiz after `previous`: the question number starts
// again, or the date, time, pace, mode, notes or the unfinished mark
// change (the notes in play only between quiz records: a note joins a
// training session in its course).
bool startsQuiz(const HistoryRecord& r, const HistoryRecord& previous);

// The figures gathered as the records come, one after the other, in
// memory that does not grow with the history: per note, per octave and per
// quiz of the trend; the advice's last quizzes for each count of notes in
// play (the latest maxNoteCounts counts of them); the confusions, each
// answer judged a note name counted, and other answers up to
// maxOtherAnswers different texts (each cut to 64 bytes), later new texts
// uncounted; the days practised (a bit per calendar day) and the trials
// and estimated time of the last 14 days.
//
// A quiz's time is estimated from the times recorded at the ends of the
// quizzes: the time since the end of the quiz before it on the same day
// when that is under 20 s a question (quizzes one after the other), else
// 10 s a question. A summer-time change inside a day gives a quiz the
// second estimate.
//
// `today` is the day number (dayNumberOf) of the local date now; the last
// 7 days are today and the 6 before it. The records of one quiz follow
// each other in the file (see startsQuiz); the trend and the advice take
// the latest quizzes by their date and time, then by the order read.
class ProgressTally {
 public:
  static constexpr std::size_t maxNoteCounts = 256;
  static constexpr std::size_t maxOtherAnswers = 4096;

  explicit ProgressTally(int today, const MasteryBounds& mastery = {})
      : today_(today), mastery_(mastery), carry_(mastery) {}
  void add(const HistoryRecord& record);
  ProgressReport report();

 private:
  using NoteTallies = std::array<Tally, 13>;  // by teaching place, 1..12
  // Where a quiz stands in time: its date and time, then the order read
  // (two histories read one after the other interleave by it).
  using QuizKey = std::tuple<std::string, std::string, std::uint64_t>;
  using KeyedQuiz = std::pair<QuizKey, NoteTallies>;
  void endQuiz();
  void addTrainingStanding(ProgressReport& report) const;

  int today_;
  MasteryBounds mastery_;
  // Each note's last window of training trials (the training's own
  // carry-over): mastery and the median time, in bounded memory.
  TrainingCarryOver carry_;
  ProgressReport report_;
  // The quiz being read: what tells its next record from a new quiz's.
  bool inQuiz_ = false;
  std::string date_, time_, pace_, quizNotes_, mode_;
  int question_ = 0, day_ = 0, quizQuestions_ = 0;
  NoteTallies quiz_{};
  std::array<NoteProgress, 13> notes_{};
  std::array<Tally, 6> octaves_{};
  // By timbreIndex: the sounding timbres, then gm:1 .. gm:128.
  std::array<Tally, 6 + 128> timbres_{};
  bool quizUnfinished_ = false;
  std::uint64_t quizzesRead_ = 0;
  std::vector<KeyedQuiz> trend_;  // the latest trendQuizzes quizzes, oldest first
  // The latest adviceQuizzes quizzes for each count of notes in play, the
  // latest used last in `noteCountOrder_`.
  std::map<std::string, std::vector<KeyedQuiz>> byNoteCount_;
  std::optional<QuizKey> latestKey_;
  std::string latestNotes_;  // of the latest quiz
  std::deque<std::string> noteCountOrder_;
  std::array<std::array<int, 13>, 13> noteConfusions_{};  // [heard][answered]
  std::map<std::pair<int, std::string>, int> otherConfusions_;
  static const int firstDayNumber, lastDayNumber;
  std::vector<std::uint64_t> daysPractised_;      // a bit per day from firstDayNumber
  std::array<DayPractice, 14> recentDays_{};      // today - 13 .. today
  std::array<WeekProgress, chartWeeks> weeks_{};  // [0]: the week ending today
  int previousEndDay_ = 0, previousEndSecond_ = -1;
  bool quizIsTest_ = false;
  Tally quizErrors_;  // the test's answers that name a note: asked, summed semitones in `right`
  std::optional<TestResult> lastTest_;
  std::optional<QuizKey> lastTestKey_;
  int lastTestDay_ = 0;
  int firstDay_ = 0;
  bool anyDay_ = false;
};

ProgressReport buildProgressReport(const std::vector<HistoryRecord>& records, int today);

}  // namespace vorna
