// A short pitch test through the real program in a pseudo-terminal, the
// tones written to a WAV file: no verdict while it runs, every note at the
// octave held out, and an end screen whose rates and errors are those of
// the answers given to the notes heard; then the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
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

// Peak over RMS inside a sound (its attack and release left out): about
// 1.41 for a sine, more for a sawtooth.
double crestOf(const std::vector<std::int16_t>& samples, const SoundStretch& s) {
  const std::size_t margin = 400;
  double peak = 0.0, sum = 0.0;
  for (std::size_t i = s.start + margin; i + margin < s.start + s.length; ++i) {
    peak = std::max(peak, std::abs(static_cast<double>(samples[i])));
    sum += static_cast<double>(samples[i]) * samples[i];
  }
  return peak / std::sqrt(sum / static_cast<double>(s.length - 2 * margin));
}

// The columns of a row of the end screen.
std::vector<std::string> fieldsOf(const std::string& row) {
  std::istringstream in(row);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

TEST(PitchTestEndToEnd, NoVerdictUntilTheEndScreenWhoseErrorsAreTheAnswers) {
  const TemporaryFile wav("pitch_test_e2e", "test.wav");
  PtyTerminal::Options o;
  o.arguments = {"--test"};
  o.environment = {"VORNA_UNIT_US=0",     "VORNA_AUDIO=wav:" + wav.path(), "VORNA_TEST_TRIALS=4",  "VORNA_TEST_NOTES=2",
                   "VORNA_TEST_OCTAVE=3", "VORNA_TEST_TIMBRE=sine",        "VORNA_TIMBRE=sawtooth"};
  PtyTerminal t(o);

  // C and A are tested: "d" is wrong for either, "ラ" is A.
  const std::vector<std::string> typed = {"c\r", "d\r", "ラ\r", "C\r"};
  const int answered[] = {0, 2, 9, 0};
  for (int trial = 0; trial < 4; ++trial) {
    ASSERT_TRUE(t.waitFor([&] {
      return t.rowText(1).find("試行 " + std::to_string(trial + 1) + "/4") != std::string::npos &&
             t.rowText(13).find("音階は ?") != std::string::npos;
    })) << screenText(t);
    ASSERT_TRUE(waitForWavSounds(wav.path(), 5 * (trial + 1))) << "trial " << trial + 1;
    if (trial == 0) {
      EXPECT_EQ(t.rowText(3), "　出音 C A");
      EXPECT_NE(t.rowText(5).find("正誤は最後にまとめて表示します  音色 sine  オクターブ 3"), std::string::npos)
          << t.rowText(5);
      EXPECT_NE(t.rowText(24).find("Q:終了して結果へ"), std::string::npos) << t.rowText(24);
    }
    for (int row = 14; row <= 22; ++row) EXPECT_EQ(t.rowText(row), "") << "trial " << trial + 1 << ", row " << row;
    t.type(typed[static_cast<std::size_t>(trial)]);
  }
  ASSERT_TRUE(t.waitForText(1, "テスト結果")) << screenText(t);
  ASSERT_TRUE(t.waitForText(11, "何かキーを押すと終わります")) << screenText(t);

  // The notes heard: the fifth sound of each trial, all in one octave.
  const std::vector<std::int16_t> samples = wavFileSamples(wav.path());
  const std::vector<SoundStretch> found = soundStretches(samples);
  ASSERT_EQ(found.size(), 20u);
  std::vector<int> heard;
  for (int trial = 0; trial < 4; ++trial) heard.push_back(semitonesOfSound(samples, found[5 * trial + 4]));
  // The test's own timbre, not VORNA_TIMBRE's sawtooth.
  for (const SoundStretch& s : found) EXPECT_NEAR(crestOf(samples, s), std::sqrt(2.0), 0.1);
  const int octaveBase = heard[0] - ((heard[0] % 12) + 12) % 12;
  for (int s : heard) {
    EXPECT_GE(s, octaveBase) << s;
    EXPECT_LT(s, octaveBase + 12) << s;
  }
  // The errors the shorter way round: typed minus right.
  auto distance = [](int typedClass, int rightClass) {
    int d = ((typedClass - rightClass) % 12 + 12) % 12;
    return d > 6 ? 12 - d : d;
  };
  const int notes[] = {0, 9};  // C, A: the teaching order
  int wholeRight = 0;
  for (int n = 0; n < 2; ++n) {
    int trials = 0, right = 0, error = 0;
    for (int trial = 0; trial < 4; ++trial) {
      const int pc = heard[static_cast<std::size_t>(trial)] - octaveBase;
      if (pc != notes[n]) continue;
      ++trials;
      right += answered[trial] == pc ? 1 : 0;
      error += distance(answered[trial], pc);
    }
    wholeRight += right;
    const std::vector<std::string> fields = fieldsOf(t.rowText(5 + n));
    ASSERT_EQ(fields.size(), 5u) << t.rowText(5 + n);
    EXPECT_EQ(fields[0], n == 0 ? "C" : "A");
    EXPECT_EQ(fields[1], std::to_string(trials)) << "each note once a round";
    EXPECT_EQ(fields[2], std::to_string(right * 100 / trials) + "%");
    EXPECT_GT(std::stoi(fields[3]), 0);
    char mean[16];
    std::snprintf(mean, sizeof mean, "%.2f", static_cast<double>(error) / trials);
    EXPECT_EQ(fields[4], mean) << t.rowText(5 + n);
  }
  EXPECT_NE(t.rowText(8).find("全体 " + std::to_string(wholeRight) + "/4 正解"), std::string::npos) << t.rowText(8);
  EXPECT_NE(t.rowText(9).find("当て推量なら 50%"), std::string::npos) << t.rowText(9);
  ASSERT_NO_FATAL_FAILURE(endWithAKey(t));
}

TEST(PitchTestEndToEnd, QEndsEarlyWithTheResultsAndCtrlCBreaks) {
  {
    PtyTerminal::Options o;
    o.arguments = {"--test"};
    o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=null"};
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
    EXPECT_NE(t.rowText(1).find("試行 1/24"), std::string::npos) << t.rowText(1);
    t.type("Q\r");
    ASSERT_TRUE(t.waitForText(1, "テスト結果")) << screenText(t);
    EXPECT_TRUE(t.waitForText(3, "試行はありません")) << screenText(t);
    EXPECT_TRUE(t.waitForText(6, "何かキーを押すと終わります")) << screenText(t);
    ASSERT_NO_FATAL_FAILURE(endWithAKey(t));
  }
  PtyTerminal::Options o;
  o.arguments = {"--test"};
  o.environment = {"VORNA_AUDIO=null"};
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
  ASSERT_NO_FATAL_FAILURE(breakWithCtrlC(t));
}

// With a history the test's trials are appended with mode "test", and
// the progress report's details give the last test's result from them.
TEST(PitchTestEndToEnd, TrialsGoToTheHistoryAndTheReportShowsTheLastTest) {
  const TemporaryFile historyFile("pitch_test_e2e", "history.tsv");
  const TemporaryFile reportFile("pitch_test_e2e", "report.txt");
  const std::string& history = historyFile.path();
  const std::string& report = reportFile.path();
  {
    PtyTerminal::Options o;
    o.arguments = {"--test"};
    o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=null", "VORNA_TEST_TRIALS=2", "VORNA_TEST_NOTES=2",
                     "VORNA_HISTORY=" + history};
    PtyTerminal t(o);
    // C and A, each once: "c" is 0 or +3 semitones off, "d" +2 or +5, a
    // mean of 2.50 either way.
    for (const char* typed : {"c\r", "d\r"}) {
      ASSERT_TRUE(t.waitForText(13, "音階は ?")) << screenText(t);
      t.type(typed);
      ASSERT_TRUE(t.waitFor([&] { return t.rowText(13).find("音階は ?") == std::string::npos; })) << screenText(t);
    }
    ASSERT_TRUE(t.waitForText(1, "テスト結果")) << screenText(t);
    ASSERT_NO_FATAL_FAILURE(endWithAKey(t));
  }
  const std::vector<std::string> rows = linesOfFile(history);
  ASSERT_EQ(rows.size(), 3u) << readFile(history);  // the header and two trials
  int right = 0;
  for (std::size_t k = 1; k <= 2; ++k) {
    const std::vector<std::string> f = tabFields(rows[k]);
    // Fifteen columns, the last (unfinished, a quiz's only) empty.
    ASSERT_EQ(f.size(), 15u) << rows[k];
    EXPECT_EQ(f[14], "");
    EXPECT_EQ(f[4], std::to_string(k));
    EXPECT_EQ(f[7], k == 1 ? "c" : "d");
    EXPECT_EQ(f[9], "test");
    right += f[8] == "right" ? 1 : 0;
  }

  PtyTerminal::Options o;
  o.environment = {"LANG=C.UTF-8", "VORNA_HISTORY=" + history};
  o.wrapper = {"sh", "-c", "exec \"$0\" --progress --details"};
  o.stdoutFile = report;
  PtyTerminal t(o);
  const std::optional<ExitResult> end = t.waitExit(10s);
  ASSERT_TRUE(end && end->exited);
  EXPECT_EQ(end->status, 0) << t.output();
  const std::string text = readFile(report);
  EXPECT_NE(text.find("最後のテスト: "), std::string::npos) << text;
  EXPECT_NE(text.find("（0 日前） 2 問 " + std::to_string(right * 50) + "%、平均のずれ 2.50 半音"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("テストの記録はまだありません"), std::string::npos) << text;
}

}  // namespace
}  // namespace vorna::test
