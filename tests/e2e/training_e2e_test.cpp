// A short training session through the real program in a pseudo-terminal,
// the tones written to a WAV file: the screen of a trial, a replay, the
// refusal of a text that names no note, the
// feedback of a miss on the screen and in the sound (the right note, the
// typed one at its octave, the right one again), the end screen and the
// end.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/wav_file.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

constexpr double sampleRate = 48000.0;

double frequencyOf(const std::vector<std::int16_t>& samples, const SoundStretch& s) {
  const std::size_t margin = 200;
  if (s.length <= 3 * margin) return 0.0;
  return fittedFrequency(samples.data() + s.start + margin, s.length - 2 * margin, sampleRate);
}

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
  const double note = frequencyOf(samples, found[4]);
  ASSERT_GT(note, 0.0);
  // D in the note's octave: two semitones above C, seven below A.
  const double typed = note * std::pow(2.0, (wasC ? 2.0 : -7.0) / 12.0);
  const double expected[] = {note, note, typed, note};  // the replay, then right, typed, right
  for (std::size_t k = 0; k < 4; ++k) {
    const double hz = frequencyOf(samples, found[5 + k]);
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
  t.type("x");
  const std::optional<ExitResult> end = t.waitExit(10s);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
}

std::vector<std::string> linesOfFile(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = readFile(path);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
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
      const std::vector<std::string> f = fieldsOf(lines[static_cast<std::size_t>(k)]);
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
    t.type("x");
    const std::optional<ExitResult> end = t.waitExit(10s);
    ASSERT_TRUE(end && end->exited);
    EXPECT_EQ(end->status, 0);
  }
  {
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
    EXPECT_NE(t.rowText(5).find("記録から再開: 練習 2 回の各音の直近を引き継ぎ、2 音から始めます"), std::string::npos)
        << t.rowText(5);
    t.type("c\r");
    ASSERT_TRUE(t.waitForText(20, "何かキーを押すと次へ")) << screenText(t);
    t.type("\x03");
    ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("*Break*") != std::string::npos; })) << screenText(t);
    const std::optional<ExitResult> end = pressKeysUntilExit(t);
    ASSERT_TRUE(end && end->exited);
    const std::vector<std::string> lines = linesOfFile(history);
    ASSERT_EQ(lines.size(), 4u) << readFile(history);
    const std::vector<std::string> f = fieldsOf(lines[3]);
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
      const std::vector<std::string> f = fieldsOf(lines[static_cast<std::size_t>(k)]);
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
  t.type("\x03");
  ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("*Break*") != std::string::npos; })) << screenText(t);
  const std::optional<ExitResult> end = pressKeysUntilExit(t);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
}

}  // namespace
}  // namespace vorna::test
