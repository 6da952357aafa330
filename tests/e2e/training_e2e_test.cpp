// A short training session through the real program in a pseudo-terminal,
// the tones written to a WAV file: the screen of a trial, a replay, the
// refusal of a text that names no note, the feedback of a miss on the
// screen and in the sound (the right note, the typed one at its octave,
// the right one again), the end screen and the end; the trials in the
// history; and a note that joins once the notes in play are mastered.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/session_e2e_steps.h"
#include "support/wav_file.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

// From the feedback of the first of two trials: its key, the second
// trial's prompt, a miss ("d" is never in play at first), its key, and
// the end screen.
void missTheLastTrial(PtyTerminal& t) {
  t.type("x");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(15).empty() && t.rowText(13).find("音階は ?") != std::string::npos; }))
      << screenText(t);
  t.type("d\r");
  ASSERT_TRUE(t.waitForText(20, "何かキーを押すと次へ")) << screenText(t);
  t.type("x");
  ASSERT_TRUE(t.waitForText(1, "トレーニング結果")) << screenText(t);
}

TEST(TrainingEndToEnd, AMissIsNamedMeasuredAndPlayedBackAgainstTheRightNote) {
  const TemporaryFile wav("training_e2e", "session.wav");
  PtyTerminal::Options o;
  o.arguments = {"--train"};
  // The square, whose pitch the edges tell exactly: a session's own
  // default, mix, changes timbre every note (measured in the timbre tests).
  o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=wav:" + wav.path(), "VORNA_TRAIN_TRIALS=2", "VORNA_TIMBRE=square"};
  PtyTerminal t(o);

  // The first trial: four interference notes, then the note, the prompt.
  ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
  EXPECT_EQ(t.rowText(1).substr(0, std::string("　絶対音感トレーニング").size()), "　絶対音感トレーニング");
  EXPECT_EQ(t.rowText(3), "　出音 C A");
  EXPECT_NE(t.rowText(5).find("C と A の 2 音から始めます"), std::string::npos) << t.rowText(5);
  EXPECT_NE(t.rowText(24).find("Enterだけ:もう一度聞く"), std::string::npos) << t.rowText(24);
  ASSERT_TRUE(waitForWavSounds(wav.path(), 5));

  // A text that names no note is asked again, with the names it could be.
  t.type("h\r");
  EXPECT_TRUE(t.waitForText(15, "音名ではありません（C  F#  Db  ド  レb など）")) << "[" << t.rowText(15) << "]";
  EXPECT_TRUE(t.waitFor([&] { return t.rowText(13) == " 音階は ?"; })) << "[" << t.rowText(13) << "]";
  t.type("\r");  // Enter alone: the note again
  ASSERT_TRUE(waitForWavSounds(wav.path(), 6));
  // D is not in play: a miss whichever note it was.
  t.type("d\r");
  ASSERT_TRUE(t.waitForText(15, "まちがい")) << screenText(t);
  ASSERT_TRUE(waitForWavSounds(wav.path(), 9));
  const std::string verdict = t.rowText(15);
  const bool wasC = verdict.find("正しくは C  +2 半音") != std::string::npos;
  const bool wasA = verdict.find("正しくは A  +5 半音") != std::string::npos;
  ASSERT_TRUE(wasC || wasA) << verdict;
  const std::string right = wasC ? "C" : "A";
  EXPECT_TRUE(t.waitForText(16, "聞きくらべ: " + right + "、D、" + right)) << "[" << t.rowText(16) << "]";
  EXPECT_TRUE(t.waitForText(20, "何かキーを押すと次へ"));

  const std::vector<std::int16_t> samples = wavFileSamples(wav.path());
  const std::vector<SoundStretch> found = soundStretches(samples);
  ASSERT_EQ(found.size(), 9u);
  const double note = frequencyOfSound(samples, found[4]);
  ASSERT_GT(note, 0.0);
  // D in the note's octave: two semitones above C, seven below A.
  const double typed = note * std::pow(2.0, (wasC ? 2.0 : -7.0) / 12.0);
  const double expected[] = {note, note, typed, note};  // the replay, then right, typed, right
  for (std::size_t k = 0; k < 4; ++k) {
    const double hz = frequencyOfSound(samples, found[5 + k]);
    EXPECT_LT(std::abs(centsBetween(hz, expected[k])), 10.0) << "sound " << 5 + k << ": " << hz << " Hz";
  }

  // The second trial, another miss, then the end screen.
  ASSERT_NO_FATAL_FAILURE(missTheLastTrial(t));
  ASSERT_TRUE(t.waitForText(10, "何かキーを押すと終わります")) << screenText(t);
  EXPECT_EQ(t.rowText(3), "　音　　回数　正解率　中央値(ms)　習得");
  int trials = 0;
  for (int row = 5; row <= 6; ++row) {
    const std::string line = t.rowText(row);
    // Two misses: 0 % for a note asked, -- for one never asked.
    EXPECT_TRUE(line.find("0%") != std::string::npos || line.find("--") != std::string::npos) << line;
    EXPECT_NE(line.find("まだ"), std::string::npos) << line;
    trials += std::stoi(line.substr(6, 6));
  }
  EXPECT_EQ(trials, 2);
  EXPECT_NE(t.rowText(8).find("次の一歩: "), std::string::npos) << screenText(t);
  ASSERT_NO_FATAL_FAILURE(endWithAKey(t));
}

// With a history: a session's trials are appended as training records at
// its end screen, the next session says it starts from them, and one
// broken off by CTRL+C keeps the trial it had done.
TEST(TrainingEndToEnd, TrialsGoToTheHistoryAndTheNextSessionStartsFromThem) {
  const TemporaryFile historyFile("training_e2e", "history.tsv");
  const std::string& history = historyFile.path();
  PtyTerminal::Options o;
  o.arguments = {"--train"};
  o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=null", "VORNA_TRAIN_TRIALS=2", "VORNA_HISTORY=" + history};
  {
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
    EXPECT_NE(t.rowText(5).find("記録に練習はまだありません"), std::string::npos) << t.rowText(5);
    t.type("\r");  // a replay
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == " 音階は ?"; })) << screenText(t);
    t.type("d\r");
    ASSERT_TRUE(t.waitForText(20, "何かキーを押すと次へ")) << screenText(t);
    ASSERT_NO_FATAL_FAILURE(missTheLastTrial(t));
    // Written when the end screen came up, before its key.
    const std::vector<std::string> lines = linesOfFile(history);
    ASSERT_EQ(lines.size(), 3u) << readFile(history);  // the header and two trials
    EXPECT_EQ(lines[0],
              "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\tresponse_ms\treplays\tsemitones\t"
              "timbre\tunfinished");
    for (int k = 1; k <= 2; ++k) {
      const std::vector<std::string> f = tabFields(lines[static_cast<std::size_t>(k)]);
      ASSERT_EQ(f.size(), 15u) << lines[static_cast<std::size_t>(k)];
      EXPECT_EQ(f[3], "2");
      EXPECT_EQ(f[4], std::to_string(k));
      EXPECT_TRUE(f[5] == "C" || f[5] == "A") << f[5];
      EXPECT_EQ(f[7], "d");
      EXPECT_EQ(f[8], "wrong");
      EXPECT_EQ(f[9], "train");
      ASSERT_FALSE(f[10].empty());
      EXPECT_EQ(f[10].find_first_not_of("0123456789"), std::string::npos) << f[10];
      EXPECT_LT(std::stoll(f[10]), 20000);
      EXPECT_EQ(f[11], k == 1 ? "1" : "0");
      EXPECT_EQ(f[12], f[5] == "C" ? "+2" : "+5");  // D typed: two above C, five above A the shorter way
      // The training's mix: the timbre drawn for the trial's note; a
      // session is no quiz cut short.
      EXPECT_NE(std::string("square sine triangle sawtooth pluck piano").find(f[13]), std::string::npos) << f[13];
      EXPECT_FALSE(f[13].empty());
      EXPECT_EQ(f[14], "");
    }
    ASSERT_NO_FATAL_FAILURE(endWithAKey(t));
  }
  {
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
    EXPECT_NE(t.rowText(5).find("記録から再開: 練習 2 回の各音の直近を引き継ぎ、2 音から始めます"), std::string::npos)
        << t.rowText(5);
    t.type("c\r");
    ASSERT_TRUE(t.waitForText(20, "何かキーを押すと次へ")) << screenText(t);
    ASSERT_NO_FATAL_FAILURE(breakWithCtrlC(t));
    const std::vector<std::string> lines = linesOfFile(history);
    ASSERT_EQ(lines.size(), 4u) << readFile(history);
    const std::vector<std::string> f = tabFields(lines[3]);
    ASSERT_EQ(f.size(), 15u) << lines[3];
    EXPECT_EQ(f[4], "1");
    EXPECT_EQ(f[7], "c");
    EXPECT_EQ(f[9], "train");
  }
}

// A session or a pitch test ended by a signal keeps every trial done, as
// a break does.
TEST(TrainingEndToEnd, ASessionEndedByASignalKeepsItsTrials) {
  struct Case {
    const char* mode;
    int signal;
    std::string recorded;  // the mode column
  };
  const std::vector<Case> cases = {
      {"--train", SIGTERM, "train"},
      {"--train", SIGHUP, "train"},
      {"--test", SIGTERM, "test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.signal));
    const TemporaryFile historyFile("training_e2e", "history.tsv");
    const std::string& history = historyFile.path();
    PtyTerminal::Options o;
    o.arguments = {c.mode};
    o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=null", "VORNA_HISTORY=" + history};
    PtyTerminal t(o);
    // Two trials answered, "c" then "d": in a session each up to its
    // feedback's key prompt, in a test up to the next trial's prompt.
    for (const char* typed : {"c\r", "d\r"}) {
      ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
      t.type(typed);
      if (c.recorded == "train") {
        ASSERT_TRUE(t.waitForText(20, "何かキーを押すと次へ")) << screenText(t);
        if (typed[0] == 'c') {
          t.type("x");
          ASSERT_TRUE(t.waitFor([&] { return t.rowText(20).find("何かキーを押すと次へ") == std::string::npos; }))
              << screenText(t);
        }
      } else {
        ASSERT_TRUE(t.waitFor([&] { return t.rowText(13).find("音階は ?") == std::string::npos; })) << screenText(t);
      }
    }
    if (c.recorded == "test") {
      ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
    }
    t.sendSignal(c.signal);
    const std::optional<ExitResult> end = t.waitExit();
    ASSERT_TRUE(end.has_value()) << screenText(t);
    EXPECT_FALSE(end->exited);
    EXPECT_EQ(end->signal, c.signal);
    const std::vector<std::string> lines = linesOfFile(history);
    ASSERT_EQ(lines.size(), 3u) << readFile(history);  // the header and two trials
    for (int k = 1; k <= 2; ++k) {
      const std::vector<std::string> f = tabFields(lines[static_cast<std::size_t>(k)]);
      ASSERT_EQ(f.size(), 15u) << lines[static_cast<std::size_t>(k)];
      EXPECT_EQ(f[4], std::to_string(k));
      EXPECT_EQ(f[7], k == 1 ? "c" : "d");
      EXPECT_EQ(f[9], c.recorded);
      EXPECT_EQ(f[14], "");
    }
  }
}

TEST(TrainingEndToEnd, CtrlCBreaksAsInTheQuiz) {
  PtyTerminal::Options o;
  o.arguments = {"--train"};
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
  ASSERT_NO_FATAL_FAILURE(breakWithCtrlC(t));
}

// A history in which C and A, the first two notes of the teaching order,
// each lack one right, fast answer of mastery: once the session has
// answered both right, and not before, F joins, the screen says so and
// why, and F is drawn in the trials after. Every note is answered by its
// pitch in the WAV.
TEST(TrainingEndToEnd, MasteringTheNotesInPlayAddsTheNextOfTheTeachingOrder) {
  const TemporaryFile historyFile("training_e2e", "nearly_mastered.tsv");
  std::filesystem::copy_file(std::string(VORNA_SOURCE_DIR) + "/tests/e2e/fixtures/nearly_mastered.tsv",
                             historyFile.path());
  const TemporaryFile wav("training_e2e", "joining.wav");
  PtyTerminal::Options o;
  o.arguments = {"--train"};
  o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=wav:" + wav.path(), "VORNA_TRAIN_TRIALS=40", "VORNA_TIMBRE=square",
                   "VORNA_HISTORY=" + historyFile.path()};
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
  EXPECT_NE(t.rowText(5).find("記録から再開: 練習 38 回の各音の直近を引き継ぎ、2 音から始めます"), std::string::npos)
      << t.rowText(5);

  const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  std::set<std::string> answered;
  int joinedAt = 0;  // the trial after whose answer F joined
  bool heardF = false;
  int trial = 0;
  while (!heardF) {
    ++trial;
    // Two notes at half the draw at least until both are answered, then F
    // at more than half: 40 trials leave no real chance of a miss.
    ASSERT_LE(trial, 40) << "answered " << answered.size() << " notes, F joined after trial " << joinedAt;
    ASSERT_TRUE(t.waitFor([&] {
      return t.rowText(1).find("試行 " + std::to_string(trial) + "/40") != std::string::npos &&
             t.rowText(13).find("音階は ?") != std::string::npos;
    })) << screenText(t);
    // Four interference notes and the note, a trial; right answers sound
    // nothing more.
    ASSERT_TRUE(waitForWavSounds(wav.path(), 5 * static_cast<std::size_t>(trial))) << "trial " << trial;
    const std::vector<std::int16_t> samples = wavFileSamples(wav.path());
    const std::vector<SoundStretch> found = soundStretches(samples);
    ASSERT_EQ(found.size(), 5 * static_cast<std::size_t>(trial)) << "trial " << trial;
    const int semitones = semitonesOfSound(samples, found.back());
    ASSERT_GT(semitones, -1000) << "trial " << trial;
    const std::string note = names[((semitones % 12) + 12) % 12];
    if (joinedAt == 0) {
      ASSERT_TRUE(note == "C" || note == "A") << "trial " << trial << ": " << note;
    } else {
      ASSERT_TRUE(note == "C" || note == "A" || note == "F") << "trial " << trial << ": " << note;
    }
    t.type(note + "\r");
    ASSERT_TRUE(t.waitForText(20, "何かキーを押すと次へ")) << screenText(t);
    EXPECT_NE(t.rowText(15).find("正解"), std::string::npos) << "trial " << trial << ": " << t.rowText(15);
    answered.insert(note);
    heardF = note == "F";
    const bool joins = t.rowText(18).find("が加わります") != std::string::npos;
    if (joins) {
      // Only once both notes in play have had their last right answer.
      EXPECT_EQ(joinedAt, 0) << "a second note joined after trial " << trial;
      EXPECT_EQ(answered, (std::set<std::string>{"C", "A"})) << "trial " << trial;
      EXPECT_EQ(t.rowText(18), "  出音をすべて習得（直近の正解率と中央値が基準内）: F が加わります");
      EXPECT_EQ(t.rowText(3), "　出音 C A F");
      joinedAt = trial;
    } else if (joinedAt == 0) {
      EXPECT_LT(answered.size(), 2u) << "both notes answered right, and no note joined: " << screenText(t);
      EXPECT_EQ(t.rowText(3), "　出音 C A");
    }
    t.type("x");
  }
  ASSERT_GT(joinedAt, 0);

  // Ended at the next prompt: the end screen has the three notes, and the
  // history the trials after the join with three notes in play.
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(13).find("音階は ?") != std::string::npos; })) << screenText(t);
  t.type("q\r");
  ASSERT_TRUE(t.waitForText(1, "トレーニング結果")) << screenText(t);
  ASSERT_TRUE(t.waitForText(11, "何かキーを押すと終わります")) << screenText(t);
  // C and A mastered, F asked once or more and not yet.
  for (int row = 5; row <= 7; ++row) {
    const std::string line = t.rowText(row);
    EXPECT_EQ(line.substr(0, 3), std::string("  ") + (row == 5 ? "C" : row == 6 ? "A" : "F")) << line;
    EXPECT_NE(line.find("100%"), std::string::npos) << line;
    EXPECT_NE(line.find(row < 7 ? "習得" : "まだ"), std::string::npos) << line;
  }
  const std::vector<std::string> lines = linesOfFile(historyFile.path());
  ASSERT_EQ(lines.size(), 39u + static_cast<std::size_t>(trial)) << readFile(historyFile.path());
  for (int k = 1; k <= trial; ++k) {
    const std::vector<std::string> f = tabFields(lines[38u + static_cast<std::size_t>(k)]);
    ASSERT_EQ(f.size(), 15u) << lines[38u + static_cast<std::size_t>(k)];
    EXPECT_EQ(f[3], k <= joinedAt ? "2" : "3") << "trial " << k;
    EXPECT_EQ(f[8], "right") << "trial " << k;
  }
  EXPECT_EQ(tabFields(lines.back())[5], "F");
  ASSERT_NO_FATAL_FAILURE(endWithAKey(t));
}

}  // namespace
}  // namespace vorna::test
