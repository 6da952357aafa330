// Whole pitch tests on the program's own machine with fake ports (the
// quiz rig): answers typed ahead with no key between trials, waits only
// counted, a clock that moves 700 ms on every reading, and a generator
// that records every pitch, from which the notes played are read back.

#include "training/pitch_test_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/quiz_rig.h"
#include "support/training_rig.h"
#include "tone/pitch_table.h"
#include "training/note_names.h"
#include "training/pitch_test_results.h"
#include "training/semitone_distance.h"

namespace vorna::test {
namespace {

constexpr std::int64_t stepMs = SteppingTime::stepMs;

struct PlayedNote {
  int pitchClass;
  int octave;
};

// The note and octave of a pitch the generator sounded.
std::optional<PlayedNote> playedNoteOf(const PitchSetting& pitch) {
  for (int octave = 1; octave <= 5; ++octave)
    for (int pc = 0; pc < pitchClassCount; ++pc)
      if (noteHertz(pc, octave) == pitch) return PlayedNote{pc, octave};
  return std::nullopt;
}

std::string twoDecimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The blank-separated fields of a row.
std::vector<std::string> fieldsOf(const std::string& row) {
  std::istringstream in(row);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

TEST(PitchTestSession, NoVerdictAHeldOutOctaveAndTheEndScreensErrorsFromTheAnswers) {
  PitchTestOptions options;
  options.trials = 6;
  options.notes = 3;  // C, A, F
  options.octave = 2;
  options.timbre = Timbre::piano;
  options.seed = 5;
  // The answers, whatever is played: a replay (Enter alone) before the
  // second, and a text that names no note before the fourth.
  const std::vector<int> answers = {0, 2, 9, 5, 4, 9};
  const std::string keys = "C\r\rD\rラ\rH\rf\re\ra\r";
  QuizRig rig;
  RowWatcher rows;
  rig.screen.setObserver(&rows);
  SteppingTime time;
  RecordingObserver observer;
  rig.type(keys + "x");  // the end screen's key
  const QuizEnd end = runPitchTest(rig, time, options, &observer);
  rig.waitForSilence();
  rig.screen.setObserver(nullptr);
  EXPECT_EQ(end.ending, ProgramEnding::normal);

  // The sounds: per trial four interference notes at any octave, then the
  // note at the octave held out; the replay sounds it once more.
  std::vector<PlayedNote> played;
  std::vector<PlayedNote> all;
  for (const Sound& s : rig.generator.notes()) {
    const std::optional<PlayedNote> note = playedNoteOf(s.pitch);
    ASSERT_TRUE(note.has_value());
    all.push_back(*note);
  }
  ASSERT_EQ(all.size(), 6u * 5u + 1u);
  std::size_t at = 0;
  for (int trial = 0; trial < 6; ++trial) {
    at += 4;
    played.push_back(all[at++]);
    if (trial == 1) {
      EXPECT_EQ(all[at].pitchClass, played.back().pitchClass);
      ++at;
    }
  }
  // Each round of three asks C, A and F once; all at octave 2.
  for (int round = 0; round < 2; ++round) {
    std::set<int> notes;
    for (int i = 0; i < 3; ++i) notes.insert(played[round * 3 + i].pitchClass);
    EXPECT_EQ(notes, (std::set<int>{0, 9, 5})) << "round " << round;
  }
  for (const PlayedNote& p : played) EXPECT_EQ(p.octave, 2);

  // No verdict, no tally while the test runs.
  for (const std::string& text : rows.shown) {
    EXPECT_EQ(text.find("正解"), std::string::npos) << text;
    EXPECT_EQ(text.find("まちがい"), std::string::npos) << text;
  }
  ASSERT_EQ(observer.trials.size(), 6u);
  EXPECT_EQ(observer.endedWith, 6);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(observer.trials[i].pitchClass, played[i].pitchClass) << i;
    EXPECT_EQ(observer.trials[i].answeredPitchClass, answers[i]) << i;
    EXPECT_EQ(observer.trials[i].notesInPlay, 3) << i;
  }

  // The end screen: per note in the teaching order, from the notes played
  // and the answers typed.
  EXPECT_EQ(rig.row(1).substr(0, std::string("　テスト結果").size()), "　テスト結果");
  EXPECT_NE(rig.row(1).find("音色 piano  オクターブ 2"), std::string::npos) << rig.row(1);
  EXPECT_EQ(rig.row(3), "　音　　回数　正解率　中央値(ms)　誤差(半音)");
  const int order[] = {0, 9, 5};
  int wholeRight = 0;
  double wholeError = 0.0;
  for (int n = 0; n < 3; ++n) {
    int trials = 0, right = 0;
    double error = 0.0;
    std::vector<double> ms;
    for (std::size_t i = 0; i < 6; ++i) {
      if (played[i].pitchClass != order[n]) continue;
      ++trials;
      right += answers[i] == order[n] ? 1 : 0;
      error += std::abs(semitoneDistance(answers[i], order[n]));
      // The replay and the refused text read the clock once more.
      ms.push_back(i == 1 || i == 3 ? 2 * stepMs : stepMs);
    }
    wholeRight += right;
    wholeError += error;
    const std::string row = rig.row(5 + n);
    const double median = (ms[0] + ms[1]) / 2.0;
    const std::vector<std::string> expected = {std::string(pitchClassName(order[n])), std::to_string(trials),
                                               std::to_string(right * 100 / trials) + "%",
                                               std::to_string(static_cast<int>(median)), twoDecimals(error / trials)};
    EXPECT_EQ(fieldsOf(row), expected) << row;
  }
  EXPECT_NE(rig.row(9).find("全体 " + std::to_string(wholeRight) + "/6 正解"), std::string::npos) << rig.row(9);
  EXPECT_NE(rig.row(9).find("中央値 700 ms  誤差 " + twoDecimals(wholeError / 6) + " 半音"), std::string::npos)
      << rig.row(9);
  EXPECT_NE(rig.row(10).find("当て推量なら 33%"), std::string::npos) << rig.row(10);
  EXPECT_NE(rig.row(10).find("p = "), std::string::npos) << rig.row(10);
  EXPECT_NE(rig.row(12).find("何かキーを押すと終わります"), std::string::npos) << rig.row(12);
}

TEST(PitchTestSession, QEndsTheTestEarlyWithItsResults) {
  PitchTestOptions options;
  options.seed = 9;
  QuizRig rig;
  SteppingTime time;
  RecordingObserver observer;
  rig.type("C\rq\rx");
  const QuizEnd end = runPitchTest(rig, time, options, &observer);
  EXPECT_EQ(end.ending, ProgramEnding::normal);
  ASSERT_EQ(observer.trials.size(), 1u);
  EXPECT_EQ(observer.endedWith, 1);
  EXPECT_EQ(rig.row(1).substr(0, std::string("　テスト結果").size()), "　テスト結果");
  // All twelve notes by default, one asked; the others without figures.
  EXPECT_EQ(rig.row(16).substr(0, 4), "  D#");
  EXPECT_NE(rig.row(18).find("全体 "), std::string::npos) << rig.row(18);
  EXPECT_NE(rig.row(19).find("当て推量なら 8%"), std::string::npos) << rig.row(19);
}

TEST(PitchTestSession, ABreakEndsItWithoutTheEnd) {
  QuizRig rig;
  SteppingTime time;
  RecordingObserver observer;
  rig.waits.after(2, [&] { rig.breakKeys.post(BreakKey::ctrlC); });  // during the second trial
  rig.type("C\r");
  const QuizEnd end = runPitchTest(rig, time, PitchTestOptions{}, &observer);
  EXPECT_EQ(end.ending, ProgramEnding::breakKey);
  EXPECT_EQ(observer.trials.size(), 1u);
  EXPECT_EQ(observer.endedWith, -1);
}

TEST(PitchTestResults, BinomialTailAgainstExactSums) {
  struct Case {
    int k, n;
    double p, tail;
  };
  // The tails summed exactly in rationals.
  const Case cases[] = {
      {0, 24, 1.0 / 12, 1.0},
      {2, 24, 1.0 / 12, 0.6057697931875148},
      {5, 24, 1.0 / 12, 0.04481790977499159},
      {3, 6, 1.0 / 3, 0.3196159122085048},
      {24, 24, 1.0 / 12, 1.2579115212475321e-26},
      {1, 1, 0.5, 0.5},
      {7, 6, 0.5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(binomialUpperTail(c.k, c.n, c.p), c.tail, c.tail * 1e-9) << c.k << " of " << c.n;
}

}  // namespace
}  // namespace vorna::test
