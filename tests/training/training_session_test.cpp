// Whole training sessions on the program's own machine with fake ports
// (the quiz rig): keys typed ahead, waits only counted, a clock that moves
// 700 ms on every reading, and a generator that records every pitch.

#include "training/training_session.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"
#include "support/quiz_rig.h"
#include "support/training_rig.h"
#include "tone/pitch_table.h"
#include "training/draw_weights.h"
#include "training/note_names.h"

namespace vorna::test {
namespace {

constexpr std::int64_t stepMs = SteppingTime::stepMs;

// The session's draws, followed with the same pure parts: the note by the
// weights of the trials so far, its octave, then four interference notes.
struct ModelTrial {
  int pitchClass;
  int octave;
  std::array<std::array<int, 2>, 4> interference;  // {pitch class, octave}
};

class DrawModel {
 public:
  DrawModel(std::uint64_t seed, MasteryBounds bounds) : random_(seed), bounds_(bounds) {}
  ModelTrial next() {
    const auto& order = teachingOrder();
    const std::vector<int> notes(order.begin(), order.begin() + inPlay);
    const DrawHistory h = drawHistoryOf(log_, notes, bounds_);
    ModelTrial t{};
    t.pitchClass = notes[pickByWeight(drawWeights(h.tallies, h.confusions), random_.next())];
    t.octave = random_.below(5) + 1;
    for (auto& n : t.interference) {
      n[0] = random_.below(12);
      n[1] = random_.below(5) + 1;
    }
    return t;
  }
  void answer(const ModelTrial& t, int answered) {
    log_.add({t.pitchClass, answered, answered == t.pitchClass, double(stepMs)});
    inPlay = notesInPlayFor(log_, bounds_, inPlay);
  }
  int inPlay = 2;

 private:
  TrainingRandom random_;
  TrialLog log_;
  MasteryBounds bounds_;
};

std::vector<PitchSetting> pitchesOf(const std::vector<Sound>& sounds) {
  std::vector<PitchSetting> out;
  for (const Sound& s : sounds) out.push_back(s.pitch);
  return out;
}

// The fixed-do name of a pitch class without a sign (C, D, E, F, G, A, B).
const char* katakanaOf(int pc) {
  switch (pc) {
    case 0: return "ド";
    case 2: return "レ";
    case 4: return "ミ";
    case 5: return "ファ";
    case 7: return "ソ";
    case 9: return "ラ";
    default: return "シ";
  }
}

TEST(TrainingSession, MissReplayMasteryAndTheEndScreen) {
  const MasteryBounds mastery{2, 1.0, 2000};
  TrainingOptions options{{8, 3.0}, mastery, 11, {}};
  DrawModel model(options.seed, mastery);
  std::string keys;
  std::vector<PitchSetting> expected;
  std::vector<ModelTrial> drawn;
  int joinedAt = 0;
  for (int n = 1; n <= options.session.trials; ++n) {
    const ModelTrial t = model.next();
    drawn.push_back(t);
    for (const auto& [pc, octave] : t.interference) expected.push_back(noteHertz(pc, octave));
    const PitchSetting note = noteHertz(t.pitchClass, t.octave);
    expected.push_back(note);
    const int before = model.inPlay;
    if (n == 1) {
      // D is never in play at first: a miss whatever was drawn.
      keys += "d\r";
      expected.insert(expected.end(), {note, noteHertz(2, t.octave), note});
      model.answer(t, 2);
    } else {
      if (n == 2) {
        keys += "\r\r";  // Enter alone twice: two replays
        expected.insert(expected.end(), {note, note});
      }
      keys +=
          n % 2 == 0 ? std::string(katakanaOf(t.pitchClass)) + "\r" : std::string(pitchClassName(t.pitchClass)) + "\r";
      model.answer(t, t.pitchClass);
    }
    if (model.inPlay > before && joinedAt == 0) joinedAt = n;
    keys += "x";  // the key after the feedback
  }
  keys += "x";  // the end screen's key
  ASSERT_GT(joinedAt, 0) << "the draws of this seed never master C and A: choose another seed";
  // Only the natural notes of the first three are typed in katakana.
  for (const ModelTrial& t : drawn) ASSERT_TRUE(t.pitchClass == 0 || t.pitchClass == 9 || t.pitchClass == 5);

  QuizRig rig;
  RowWatcher rows;
  rig.screen.setObserver(&rows);
  SteppingTime time;
  RecordingObserver observer;
  rig.type(keys);
  const QuizEnd end = runTraining(rig, time, options, &observer);
  rig.waitForSilence();
  rig.screen.setObserver(nullptr);

  EXPECT_EQ(end.ending, ProgramEnding::normal);
  ASSERT_EQ(observer.trials.size(), drawn.size());
  EXPECT_EQ(observer.endedWith, static_cast<int>(drawn.size()));
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(observer.trials[i].pitchClass, drawn[i].pitchClass) << i;
    EXPECT_EQ(observer.trials[i].octave, drawn[i].octave) << i;
    EXPECT_EQ(observer.trials[i].right, i != 0) << i;
    // From the note's first play to the answer's Enter: each Enter alone
    // before it read the clock once more.
    EXPECT_EQ(observer.trials[i].responseMs, i == 1 ? 3 * stepMs : stepMs) << i;
    EXPECT_EQ(observer.trials[i].replays, i == 1 ? 2 : 0) << i;
  }
  const TrainingTrial& miss = observer.trials[0];
  EXPECT_EQ(miss.semitones, miss.pitchClass == 0 ? +2 : +5);  // D for C, D for A
  EXPECT_EQ(miss.typed, "d");
  // Every note in order: interference, the note, replays, and after the
  // miss the right note, the typed one at its octave, the right one again.
  EXPECT_EQ(pitchesOf(rig.generator.notes()), expected);

  const std::string right(pitchClassName(miss.pitchClass));
  EXPECT_TRUE(rows.showed("まちがい　正しくは " + right + "  +" + std::to_string(miss.semitones) + " 半音  " +
                          std::to_string(miss.responseMs) + " ms"));
  EXPECT_TRUE(rows.showed("聞きくらべ: " + right + "、D、" + right));
  EXPECT_TRUE(rows.showed("** 正解 **  2100 ms  もう一度 2"));
  EXPECT_TRUE(rows.showed("** 正解 **  700 ms"));
  EXPECT_TRUE(rows.showed("出音をすべて習得（直近の正解率と中央値が基準内）: F が加わります"));
  EXPECT_TRUE(rows.showed("何かキーを押すと次へ"));

  // The end screen: each note in play with its figures, the next step.
  EXPECT_EQ(rig.row(1), "　トレーニング結果");
  EXPECT_EQ(rig.row(3), "　音　　回数　正解率　中央値(ms)　習得");
  int cTrials = 0, cRight = 0;
  for (const TrainingTrial& t : observer.trials)
    if (t.pitchClass == 0) {
      ++cTrials;
      cRight += t.right ? 1 : 0;
    }
  const std::string cRate = std::to_string(cRight * 100 / cTrials) + "%";
  EXPECT_EQ(rig.row(5).substr(0, 6), "  C   ");
  EXPECT_NE(rig.row(5).find(std::to_string(cTrials) + std::string(8 - cRate.size(), ' ') + cRate), std::string::npos)
      << rig.row(5);
  EXPECT_NE(rig.row(5).find("700"), std::string::npos);
  EXPECT_EQ(rig.row(7).substr(0, 3), "  F");
  EXPECT_NE(rig.row(9).find("次の一歩: "), std::string::npos) << rig.row(9);
}

TEST(TrainingSession, QAtThePromptEndsTheSessionKeepingItsTrials) {
  TrainingOptions options;
  options.seed = 3;
  DrawModel model(options.seed, options.mastery);
  const ModelTrial first = model.next();
  QuizRig rig;
  SteppingTime time;
  RecordingObserver observer;
  // A name that is no note is asked again; then a right answer and Q.
  rig.type("H\rc,\r" + std::string(pitchClassName(first.pitchClass)) + "\rx Q\rx");
  const QuizEnd end = runTraining(rig, time, options, &observer);
  EXPECT_EQ(end.ending, ProgramEnding::normal);
  ASSERT_EQ(observer.trials.size(), 1u);
  EXPECT_TRUE(observer.trials[0].right);
  EXPECT_EQ(observer.endedWith, 1);
  EXPECT_EQ(rig.row(1), "　トレーニング結果");
}

// The response time runs from when the note is heard, where the sound
// tells it: here 120 ms after its play returned (the output's buffer), for
// the note that play queued, not one queued later (a replay).
class HeardLaterTime : public SteppingTime {
 public:
  static constexpr std::int64_t lateMs = 120;
  std::int64_t nowMs() override { return last_ = SteppingTime::nowMs(); }
  std::uint64_t lastNoteQueued() override {
    queuedAt_.push_back(last_);
    return queuedAt_.size();
  }
  std::optional<std::int64_t> heardMs(std::uint64_t note) override {
    asked.push_back(note);
    return queuedAt_.at(note - 1) + lateMs;
  }
  std::vector<std::uint64_t> asked;

 private:
  std::int64_t last_ = 0;
  std::vector<std::int64_t> queuedAt_;
};

TEST(TrainingSession, TheResponseTimeRunsFromWhenTheNoteIsHeard) {
  TrainingOptions options;
  options.seed = 3;
  DrawModel model(options.seed, options.mastery);
  const ModelTrial first = model.next();
  model.answer(first, first.pitchClass);
  const ModelTrial second = model.next();
  QuizRig rig;
  HeardLaterTime time;
  RecordingObserver observer;
  // The second trial is replayed once (an empty answer) before its answer.
  rig.type(std::string(pitchClassName(first.pitchClass)) + "\rx\r" + std::string(pitchClassName(second.pitchClass)) +
           "\rx Q\rx");
  runTraining(rig, time, options, &observer);
  ASSERT_GE(observer.trials.size(), 2u);
  EXPECT_EQ(observer.trials[0].responseMs, stepMs - HeardLaterTime::lateMs);
  EXPECT_EQ(observer.trials[1].replays, 1);
  EXPECT_EQ(observer.trials[1].responseMs, 2 * stepMs - HeardLaterTime::lateMs);
  ASSERT_EQ(time.asked.size(), 3u) << "each trial asks once, for its own note (and the Q's trial)";
  EXPECT_EQ(time.asked[0], 1u);
  EXPECT_EQ(time.asked[1], 2u);
}

TEST(TrainingSession, TheTrialsOrTheMinutesEndIt) {
  struct Case {
    SessionBounds bounds;
    std::size_t trials;
  };
  // Each trial reads the clock three times (before it, at the note, at
  // the answer): 2.1 s; the start reads it once.
  const Case cases[] = {{{2, 3.0}, 2}, {{40, 0.05}, 2}, {{40, 0.0}, 0}};
  for (const Case& c : cases) {
    TrainingOptions options;
    options.session = c.bounds;
    QuizRig rig;
    SteppingTime time;
    RecordingObserver observer;
    std::string keys;
    for (int i = 0; i < 40; ++i) keys += "C\rx";
    rig.type(keys);
    runTraining(rig, time, options, &observer);
    EXPECT_EQ(observer.trials.size(), c.trials) << c.bounds.trials << " trials, " << c.bounds.minutes << " min";
  }
}

TEST(TrainingSession, ABreakEndsItAsTheQuizDoes) {
  QuizRig rig;
  SteppingTime time;
  RecordingObserver observer;
  rig.waits.after(2, [&] { rig.breakKeys.post(BreakKey::ctrlC); });  // during the second trial
  rig.type("C\rx");
  const QuizEnd end = runTraining(rig, time, TrainingOptions{}, &observer);
  EXPECT_EQ(end.ending, ProgramEnding::breakKey);
  EXPECT_EQ(observer.trials.size(), 1u);
  EXPECT_EQ(observer.endedWith, -1);
}

TEST(TrainingSession, WithoutASoundOutputTheFirstNoteReportsError5) {
  QuizRig rig;
  rig.queue.setGeneratorAvailable(false);
  SteppingTime time;
  RecordingObserver observer;
  const QuizEnd end = runTraining(rig, time, TrainingOptions{}, &observer, false);
  EXPECT_EQ(end.ending, ProgramEnding::errorReport);
  EXPECT_EQ(end.errorCode, errorGroup::numbered | errorNumber::argumentRange);
  EXPECT_TRUE(observer.trials.empty());
  rig.queue.setGeneratorAvailable(true);  // the rig's own end stops the tones
}

}  // namespace
}  // namespace vorna::test

namespace vorna::test {
namespace {

// Mastery carries over: a start whose history had C and A mastered plays
// three notes from the first trial, and the screen says where it starts
// from; a history without training, or none, starts from two.
TEST(TrainingSession, WhereASessionStartsFrom) {
  TrainingStart mastered;
  mastered.withHistory = true;
  for (int i = 0; i < 20; ++i) {
    mastered.carried.add({0, 0, true, 900.0});
    mastered.carried.add({9, 9, true, 1100.0});
  }
  mastered.trialsRead = 57;
  TrainingStart slowA = mastered;
  slowA.carried = TrialLog{};
  for (int i = 0; i < 20; ++i) {
    slowA.carried.add({0, 0, true, 900.0});
    slowA.carried.add({9, 9, true, 2600.0});
  }
  TrainingStart threeKept;  // F joined before; A has slipped since
  threeKept.withHistory = true;
  threeKept.notesInPlay = 3;
  threeKept.trialsRead = 4;
  TrainingStart emptyHistory;
  emptyHistory.withHistory = true;
  struct Case {
    const char* what;
    TrainingStart start;
    std::string notesRow;
    std::string messagePart;
  };
  const Case cases[] = {
      {"C and A mastered", mastered, "　出音 C A F",
       "記録から再開: 練習 57 回の各音の直近を引き継ぎ、3 音から始めます"},
      {"A too slow", slowA, "　出音 C A", "練習 57 回の各音の直近を引き継ぎ、2 音から始めます"},
      {"three notes kept", threeKept, "　出音 C A F", "練習 4 回の各音の直近を引き継ぎ、3 音から始めます"},
      {"a history without training", emptyHistory, "　出音 C A", "記録に練習はまだありません: C と A の 2 音から"},
      {"no history", TrainingStart{}, "　出音 C A",
       "記録なし: C と A の 2 音から始めます（習得は次回に持ち越されません）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuizRig rig;
    SteppingTime time;
    RecordingObserver observer;
    TrainingOptions options;
    options.start = c.start;
    std::string rowShown;
    std::string messageShown;
    rig.waits.after(1, [&] {
      rowShown = rig.screen.rowText(3);
      messageShown = rig.screen.rowText(5);
    });
    rig.type("Q\rx");
    const QuizEnd end = runTraining(rig, time, options, &observer);
    EXPECT_EQ(end.ending, ProgramEnding::normal);
    rowShown.erase(rowShown.find_last_not_of(' ') + 1);
    EXPECT_EQ(rowShown, c.notesRow);
    EXPECT_NE(messageShown.find(c.messagePart), std::string::npos) << messageShown;
    EXPECT_TRUE(observer.trials.empty());
  }
}

// The history's trials weigh in the draw: with A missed again and again
// in the history, A is drawn more often than C from the first trial on.
TEST(TrainingSession, TheHistorysMissesWeighInTheDraw) {
  TrainingStart start;
  start.withHistory = true;
  for (int i = 0; i < 20; ++i) {
    start.carried.add({0, 0, true, 900.0});
    start.carried.add({9, 0, false, 900.0});
  }
  start.trialsRead = 40;
  const std::vector<int> inPlay = {0, 9};
  const DrawHistory h = drawHistoryOf(start.carried, inPlay, MasteryBounds{});
  const std::vector<double> weights = drawWeights(h.tallies, h.confusions);
  ASSERT_EQ(weights.size(), 2u);
  EXPECT_GT(weights[1], weights[0]);

  // The first note of one-trial sessions over many seeds, with and
  // without that history.
  const auto timesAFirst = [](const TrainingStart& from) {
    int a = 0;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
      TrainingOptions options;
      options.start = from;
      options.session.trials = 1;
      options.seed = seed;
      QuizRig rig;
      SteppingTime time;
      RecordingObserver observer;
      rig.type("C\rxx");
      runTraining(rig, time, options, &observer);
      a += !observer.trials.empty() && observer.trials[0].pitchClass == 9;
    }
    return a;
  };
  const int withHistory = timesAFirst(start);
  const int without = timesAFirst(TrainingStart{});
  EXPECT_GT(withHistory, without + 10) << withHistory << " against " << without << " of 300";
}

}  // namespace
}  // namespace vorna::test
