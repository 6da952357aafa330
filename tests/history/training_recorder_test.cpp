// The records a training session leaves in the history: one per judged
// trial with its mode, time, replays and signed error, handed on once at
// the end screen or when the program flushes after a break; and what the
// next session carries over from such a history.

#include "history/training_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "history/training_carry_over.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

struct Appended {
  std::vector<std::vector<HistoryRecord>> sessions;
};

TrainingRecorder recorderInto(Appended& out, std::string_view mode = trainMode) {
  return TrainingRecorder([] { return LocalDateTime{2026, 4, 2, 7, 8, 9}; },
                          [&out](const std::vector<HistoryRecord>& records) { out.sessions.push_back(records); }, mode);
}

TrainingTrial trialOf(int number, int pc, int answered, int semitones, std::int64_t ms, int replays,
                      const char* typedUtf8, int notes = 2) {
  TrainingTrial t;
  t.number = number;
  t.pitchClass = pc;
  t.octave = 3;
  t.typed = sjis(typedUtf8);
  t.answeredPitchClass = answered;
  t.right = pc == answered;
  t.semitones = semitones;
  t.responseMs = ms;
  t.replays = replays;
  t.notesInPlay = notes;
  return t;
}

TEST(TrainingRecorder, OneRecordPerTrialHandedOnOnce) {
  Appended out;
  TrainingRecorder recorder = recorderInto(out);
  recorder.trialJudged(trialOf(1, 9, 0, 3, 2412, 1, "c"));  // C typed for A
  recorder.trialJudged(trialOf(2, 0, 0, 0, 815, 0, "ド"));
  EXPECT_TRUE(out.sessions.empty()) << "nothing is written before the end";
  recorder.sessionEnded(TrialLog{});
  ASSERT_EQ(out.sessions.size(), 1u);
  EXPECT_EQ(historyLines(out.sessions[0]),
            "2026-04-02\t07:08:09\t\t2\t1\tA\t3\tc\twrong\ttrain\t2412\t1\t+3\t\t\n"
            "2026-04-02\t07:08:09\t\t2\t2\tC\t3\tド\tright\ttrain\t815\t0\t0\t\t\n");
  // The program's flush after the end screen, or after a break that came
  // before any trial, adds nothing.
  recorder.flush();
  EXPECT_EQ(out.sessions.size(), 1u);
}

TEST(TrainingRecorder, ABreakKeepsEveryTrialDone) {
  Appended out;
  TrainingRecorder recorder = recorderInto(out);
  recorder.trialJudged(trialOf(1, 5, 10, 5, 3000, 0, "A#"));
  recorder.flush();  // the session broke off: no end screen
  ASSERT_EQ(out.sessions.size(), 1u);
  ASSERT_EQ(out.sessions[0].size(), 1u);
  EXPECT_EQ(out.sessions[0][0].note, "F");
  EXPECT_EQ(out.sessions[0][0].semitones, 5);
  EXPECT_TRUE(isTrainingRecord(out.sessions[0][0]));
}

TEST(TrainingRecorder, APitchTestsTrialsAreRecordedAsTests) {
  Appended out;
  TrainingRecorder recorder = recorderInto(out, testMode);
  recorder.trialJudged(trialOf(1, 2, 11, -3, 1780, 0, "B", 12));
  recorder.trialJudged(trialOf(2, 7, 7, 0, 990, 0, "ソ", 12));
  recorder.sessionEnded(TrialLog{});
  ASSERT_EQ(out.sessions.size(), 1u);
  EXPECT_EQ(historyLines(out.sessions[0]),
            "2026-04-02\t07:08:09\t\t12\t1\tD\t3\tB\twrong\ttest\t1780\t0\t-3\t\t\n"
            "2026-04-02\t07:08:09\t\t12\t2\tG\t3\tソ\tright\ttest\t990\t0\t0\t\t\n");
  // Read back, they are tests, not training: mastery is not carried from them.
  const HistoryReading reading = readHistory(historyHeaderLine() + historyLines(out.sessions[0]));
  ASSERT_EQ(reading.records.size(), 2u);
  EXPECT_EQ(reading.records[0].mode, testMode);
  EXPECT_FALSE(isTrainingRecord(reading.records[0]));
  TrainingCarryOver carry(MasteryBounds{});
  for (const HistoryRecord& r : reading.records) carry.add(r);
  EXPECT_EQ(carry.start().trialsRead, 0);
}

// Each trial names the timbre of the first note started after its note's
// mark (not a replay's, nor the feedback's), once that note has started.
TEST(TrainingRecorder, EachTrialNamesItsNotesTimbre) {
  Appended out;
  bool marked = false;
  std::string started;  // the first note since the mark, "" before it starts
  TrainingRecorder recorder([] { return LocalDateTime{2026, 4, 2, 7, 8, 9}; },
                            [&out](const std::vector<HistoryRecord>& records) { out.sessions.push_back(records); },
                            trainMode,
                            {[&] {
                               marked = true;
                               started.clear();
                             },
                             [&] { return marked ? started : std::string(); }});
  recorder.notePlaying();
  started = "triangle";
  recorder.trialJudged(trialOf(1, 0, 0, 0, 800, 2, "C"));
  recorder.notePlaying();
  recorder.trialJudged(trialOf(2, 9, 9, 0, 900, 0, "A"));  // its note not started yet
  started = "gm:41";
  recorder.flush();
  ASSERT_EQ(out.sessions.size(), 1u);
  ASSERT_EQ(out.sessions[0].size(), 2u);
  EXPECT_EQ(out.sessions[0][0].timbre, "triangle");
  EXPECT_EQ(out.sessions[0][1].timbre, "gm:41");
  EXPECT_FALSE(out.sessions[0][1].unfinished) << "a session has no unfinished quiz";
}

// A history of quizzes and two training sessions: C and A mastered by
// their last 20 trials, F joined and practised, a quiz's records passed
// over, records without a time passed over.
std::string fixtureHistory() {
  std::string text = historyHeaderLine();
  text += "2026-03-01\t10:00:00\t5\t3\t1\tF\t3\tc\twrong\tquiz\t900\t\t\t\t\n";
  text += "2026-03-01\t10:00:00\t5\t3\t2\tA\t3\ta\tright\t\t\t\t\t\t\n";
  int n = 0;
  // The older session: A missed at first (as C), then right; C slow.
  for (int i = 0; i < 10; ++i)
    text += "2026-03-02\t10:00:00\t\t2\t" + std::to_string(++n) + "\tA\t2\tC\twrong\ttrain\t1500\t0\t+3\t\t\n";
  for (int i = 0; i < 30; ++i) {
    text += "2026-03-02\t10:00:00\t\t2\t" + std::to_string(++n) + "\tA\t2\tA\tright\ttrain\t1200\t0\t0\t\t\n";
    text += "2026-03-02\t10:00:00\t\t2\t" + std::to_string(++n) + "\tC\t2\tC\tright\ttrain\t" +
            std::to_string(i < 10 ? 5000 : 1000) + "\t0\t0\t\t\n";
  }
  // The later one: F joined; two trials of it, one a miss as E.
  text += "2026-03-03\t10:00:00\t\t3\t1\tF\t2\tF\tright\ttrain\t1700\t0\t0\t\t\n";
  text += "2026-03-03\t10:00:00\t\t3\t2\tF\t2\tE\twrong\ttrain\t2100\t1\t-1\t\t\n";
  text += "2026-03-03\t10:00:00\t\t3\t3\tC\t2\tC\tright\ttrain\t\t0\t0\t\t\n";  // no time
  return text;
}

TEST(TrainingCarryOver, MasteryAndTheNotesInPlayCarryOverFromAHistory) {
  const MasteryBounds bounds;
  TrainingCarryOver carry(bounds);
  const HistoryReading reading = readHistory(fixtureHistory());
  ASSERT_TRUE(reading.warnings.empty());
  for (const HistoryRecord& r : reading.records) carry.add(r);
  const TrainingStart start = carry.start();
  EXPECT_TRUE(start.withHistory);
  EXPECT_EQ(start.trialsRead, 10 + 60 + 2);
  EXPECT_EQ(start.notesInPlay, 3);
  // Each note's last 20 trials only: A's misses and C's slow answers are
  // older than that.
  ASSERT_EQ(start.carried.of(9).size(), 20u);
  ASSERT_EQ(start.carried.of(0).size(), 20u);
  EXPECT_TRUE(start.carried.standing(9, bounds).mastered);
  EXPECT_TRUE(start.carried.standing(0, bounds).mastered);
  const std::vector<TrialOutcome>& f = start.carried.of(5);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_FALSE(start.carried.standing(5, bounds).mastered);
  EXPECT_EQ(f[1].answeredPitchClass, 4) << "F answered as E, one semitone down";
  EXPECT_DOUBLE_EQ(f[1].responseMs, 2100.0);
  EXPECT_TRUE(start.carried.of(11).empty());

  // With a window of 40 the older trials count: A at 75 %, C with too few.
  TrainingCarryOver wide(MasteryBounds{40, 0.9, 2000});
  for (const HistoryRecord& r : reading.records) wide.add(r);
  const TrainingStart wider = wide.start();
  EXPECT_FALSE(wider.carried.standing(9, MasteryBounds{40, 0.9, 2000}).mastered);
  EXPECT_FALSE(wider.carried.standing(0, MasteryBounds{40, 0.9, 2000}).mastered);
}

// A note's window keeps its last trials oldest first, however often it
// was filled: a session's own trials come after them, and the window
// drops the oldest.
TEST(TrainingCarryOver, EachNotesWindowKeepsItsLastTrialsInOrder) {
  const MasteryBounds bounds{3, 0.9, 2000};
  for (int trials : {1, 3, 4, 5, 6, 7, 10}) {
    TrainingCarryOver carry(bounds);
    for (int i = 1; i <= trials; ++i) {
      HistoryRecord r{"2026-03-02", "08:00:00", "", "2", i, "C", 4, "C", true};
      r.mode = "train";
      r.responseMs = i * 100;
      carry.add(r);
    }
    std::vector<double> times;
    const TrainingStart start = carry.start();
    for (const TrialOutcome& t : start.carried.of(0)) times.push_back(t.responseMs);
    std::vector<double> expected;
    for (int i = std::max(1, trials - 2); i <= trials; ++i) expected.push_back(i * 100.0);
    EXPECT_EQ(times, expected) << trials << " trials";
  }
}

// Each of the names the history holds goes to its own note, a miss to
// the note its signed error names; a name that is none of them carries
// nothing.
TEST(TrainingCarryOver, EachNoteNameCarriesToItsNote) {
  struct Case {
    const char* note;
    int pitchClass;  // -1: carried nowhere
  };
  const std::vector<Case> cases = {{"C", 0},   {"C#", 1}, {"D", 2},  {"D#", 3},   {"E", 4},   {"F", 5},
                                   {"F#", 6},  {"G", 7},  {"G#", 8}, {"A", 9},    {"A#", 10}, {"B", 11},
                                   {"Db", -1}, {"H", -1}, {"", -1},  {"C#x", -1}, {"c", -1},  {"#", -1}};
  for (const Case& c : cases) {
    TrainingCarryOver carry(MasteryBounds{});
    HistoryRecord r{"2026-03-02", "08:00:00", "", "2", 1, c.note, 4, "x", false};
    r.mode = "train";
    r.responseMs = 900;
    r.semitones = 2;
    carry.add(r);
    const TrainingStart start = carry.start();
    EXPECT_EQ(start.trialsRead, c.pitchClass < 0 ? 0 : 1) << c.note;
    for (int pc = 0; pc < 12; ++pc) {
      const std::vector<TrialOutcome>& trials = start.carried.of(pc);
      ASSERT_EQ(trials.size(), pc == c.pitchClass ? 1u : 0u) << c.note << " as " << pc;
      if (!trials.empty()) {
        EXPECT_EQ(trials[0].answeredPitchClass, (pc + 2) % 12) << c.note;
      }
    }
  }
}

TEST(TrainingCarryOver, AHistoryWithoutTrainingCarriesNothing) {
  TrainingCarryOver carry(MasteryBounds{});
  for (const HistoryRecord& r : readHistory("date\ttime\tnotes\tnote\toctave\tverdict\n"
                                            "2026-03-01\t10:00:00\t12\tA\t3\tright\n")
                                    .records)
    carry.add(r);
  const TrainingStart start = carry.start();
  EXPECT_TRUE(start.withHistory);
  EXPECT_EQ(start.trialsRead, 0);
  EXPECT_EQ(start.notesInPlay, firstNotesInPlay) << "a quiz's notes in play are not the training's";
  EXPECT_TRUE(start.carried.all().empty());
}

}  // namespace
}  // namespace vorna
