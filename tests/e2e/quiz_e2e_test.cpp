// Whole quizzes through the real program in a pseudo-terminal, with the
// clock fixed at 12:00:30 so that the draws are known, the waits made
// instant and the tones written to a WAV file: the verdicts, the tally
// line, the results screen, the grade, the end, and every note's pitch and
// length in the sound. Each runs on a terminal of 80 x 25 and on one of
// 80 x 24, which shows the same rows 1..24 since the quiz leaves row 25
// blank.

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/faked_clock.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_analysis.h"
#include "support/draw_model.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"
#include "support/wav_file.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

constexpr int sampleRate = 48000;
constexpr int samplesPerTick = sampleRate / 600;  // 80

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("vorna_quiz_e2e_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// Rows 1..24 as expected: the given rows (by number) hold their text, the
// others are empty.
void expectScreen(const PtyTerminal& t, const std::map<int, std::string>& rows, const std::string& when) {
  for (int r = 1; r <= 24; ++r) {
    const auto it = rows.find(r);
    EXPECT_EQ(t.rowText(r), it == rows.end() ? "" : it->second) << when << ", row " << r;
  }
}

// The terminal's rows, the parameter of each whole quiz.
class QuizEndToEnd : public ::testing::TestWithParam<int> {
 protected:
  // The notice never came up.
  void expectNoNotice(const PtyTerminal& t) { EXPECT_EQ(t.output().find("Vorna needs"), std::string::npos); }
};

INSTANTIATE_TEST_SUITE_P(Terminal, QuizEndToEnd, ::testing::Values(25, 24),
                         [](const ::testing::TestParamInfo<int>& info) { return "80x" + std::to_string(info.param); });

PtyTerminal::Options quizOptions(const std::string& wav, int rows) {
  PtyTerminal::Options o;
  o.rows = rows;
  o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=wav:" + wav};
  const auto clock = test::fakedClockEnvironment("@2026-01-01 12:00:30");
  if (clock) o.environment.insert(o.environment.end(), clock->begin(), clock->end());
  return o;
}

// The draws of a fresh program: the state at load is 0x050000, whose low
// byte 0 survives the reseed from the seconds 30. No key is typed during
// the opening, so its seven passes each play a blip.
test::Draws drawsAfterOpening(std::vector<test::Note>* blips) {
  test::Draws draws(test::Draws::seededFromSeconds(30, 0));
  for (int i = 0; i < 7; ++i) {
    const test::Note b = draws.blip();
    if (blips) blips->push_back(b);
  }
  return draws;
}

// Stretches of sound, quiet stretches shorter than a blip's 80-sample gap
// taken as part of the sound.
struct Stretch {
  std::size_t start;
  std::size_t length;
  std::size_t silenceAfter;  // up to the next stretch, or the end
};

std::vector<Stretch> soundStretches(const std::vector<std::int16_t>& s) {
  std::vector<Stretch> out;
  for (const SoundStretch& st : test::soundStretches(s)) out.push_back({st.start, st.length, 0});
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::size_t next = k + 1 < out.size() ? out[k + 1].start : s.size();
    out[k].silenceAfter = next - (out[k].start + out[k].length);
  }
  return out;
}

struct ExpectedSound {
  int hz;
  int soundingTicks;
  int gapTicks;
};

// The WAV is written in real time: waits (up to a generous limit) until it
// holds `count` sounds and the last one has ended.
bool waitForSounds(const std::string& wav, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<Stretch> stretches = soundStretches(wavFileSamples(wav));
    if (stretches.size() >= count && stretches.back().silenceAfter >= 100) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

void expectSounds(const std::string& wav, const std::vector<ExpectedSound>& expected) {
  const std::vector<std::int16_t> samples = wavFileSamples(wav);
  ASSERT_FALSE(samples.empty()) << "no samples in " << wav;
  const std::vector<Stretch> stretches = soundStretches(samples);
  std::string seen;
  for (const Stretch& st : stretches)
    seen += std::to_string(st.start) + "+" + std::to_string(st.length) + " (" + std::to_string(st.silenceAfter) + ")\n";
  ASSERT_EQ(stretches.size(), expected.size()) << seen;
  // Band-limited edges blur the first and last few samples.
  constexpr long tolerance = 12;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const Stretch& st = stretches[k];
    const ExpectedSound& e = expected[k];
    EXPECT_NEAR(static_cast<long>(st.length), e.soundingTicks * samplesPerTick, tolerance) << "sound " << k;
    // Each note's gap is silent for its ticks at least; the next note
    // follows at once only when it was handed over in time, which depends
    // on the machine's load, so the gap is not held to an upper bound here.
    // The program's end cuts the silence after the last sound short.
    if (k + 1 < expected.size()) {
      EXPECT_GE(static_cast<long>(st.silenceAfter), e.gapTicks * samplesPerTick - tolerance) << "gap " << k;
    }
    const std::size_t margin = 100;
    if (st.length > 3 * margin) {
      const double hz = fittedFrequency(samples.data() + st.start + margin, st.length - 2 * margin, sampleRate);
      EXPECT_LT(std::abs(centsBetween(hz, e.hz)), 5.0) << "sound " << k << ": " << hz << " Hz, want " << e.hz;
    }
  }
}

// The clock's seconds 30 with three notes in play give the questions C 5,
// C 4, C 2, F 3 and F 4 (the hand computation is in the quiz area's driver
// tests); this quiz answers them right, wrong, right, right, wrong.
TEST_P(QuizEndToEnd, AWholeQuizOfFiveQuestionsAndThreeNotes) {
  const std::string wav = tempPath("five_" + std::to_string(GetParam()) + ".wav");
  std::vector<test::Note> blips;
  test::Draws draws = drawsAfterOpening(&blips);
  std::vector<ExpectedSound> sounds;
  for (const test::Note& b : blips) sounds.push_back({b.hz(), 15, 1});

  {
    PtyTerminal t(quizOptions(wav, GetParam()));
    ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
    expectScreen(t, {{1, bannerRows()[0]}, {2, bannerRows()[1]}, {3, bannerRows()[2]}, {5, "出題数は?"}},
                 "the count prompt");
    t.type("5\r");
    ASSERT_TRUE(t.waitForText(6, "出音数(2 から 12まで)は?")) << t.dump();
    t.type("3\r");
    std::map<int, std::string> screen = {{1, bannerRows()[0]},
                                         {2, bannerRows()[1]},
                                         {3, bannerRows()[2]},
                                         {5, "出題数は? 5"},
                                         {6, "出音数(2 から 12まで)は? 3"},
                                         {7, "　出題     C    A    F"}};

    const bool plan[5] = {true, false, true, true, false};
    int ok = 0, miss = 0;
    for (int q = 0; q < 5; ++q) {
      const test::Note note = draws.question(3.0f);
      // A wrong answer names another note in play; a right one is typed in
      // lower case, which the quiz folds.
      std::string typed = note.name();
      if (!plan[q])
        typed = typed == "A" ? "C" : "A";
      else
        typed[0] = static_cast<char>(typed[0] + 32);
      (plan[q] ? ok : miss) += 1;

      ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << t.dump();
      t.type(typed + "\r");
      // After the last answer the instant waits run straight into the
      // results screen, so only the earlier verdicts can be watched.
      if (q < 4) {
        ASSERT_TRUE(t.waitFor([&] { return t.rowText(23) == tallyRow(ok, miss); })) << "question " << q + 1 << "\n"
                                                                                    << t.dump();
        screen[13] = answeredRow(typed, plan[q]);
        screen[23] = tallyRow(ok, miss);
        expectScreen(t, screen, "question " + std::to_string(q + 1));
      }

      sounds.push_back({note.hz(), 262, 37});
      if (q < 4) {
        for (int k = 0; k < 4; ++k) sounds.push_back({draws.interference().hz(), 262, 37});
      }
    }

    ASSERT_TRUE(t.waitForText(18, "つづけますか？")) << t.dump();
    const std::vector<std::string>& results = fiveQuestionResultsRows();
    const auto expectResults = [&] {
      for (int r = 1; r <= 24; ++r) {
        const std::string want = r <= static_cast<int>(results.size()) ? results[static_cast<std::size_t>(r - 1)] : "";
        EXPECT_EQ(t.rowText(r), want) << "row " << r;
      }
    };
    expectResults();
    EXPECT_EQ(t.cell(5, 3).foreground, t.paletteColour(6));    // cyan
    EXPECT_EQ(t.cell(7, 12).foreground, t.paletteColour(2));   // green
    EXPECT_EQ(t.cell(8, 1).foreground, t.paletteColour(7));    // white
    EXPECT_EQ(t.cell(13, 1).foreground, t.paletteColour(3));   // yellow
    EXPECT_EQ(t.cell(15, 13).foreground, t.paletteColour(1));  // red

    // The last question's note is queued behind the interference notes and
    // sounds while the results come up; let it play before the end.
    ASSERT_TRUE(waitForSounds(wav, sounds.size()));
    t.type("n");
    const auto exit = t.waitExit();
    ASSERT_TRUE(exit && exit->exited) << t.dump();
    EXPECT_EQ(exit->status, 0);
    // The results stay on the screen.
    expectResults();
    expectNoNotice(t);
  }
  expectSounds(wav, sounds);
  std::filesystem::remove(wav);
}

// Twelve questions with two notes, all answered right: from the tenth on
// the tally line is one column longer, runs onto row 24 and scrolls the
// window, so the answered question rows drift up while the prompt stays on
// row 13. The questions for the seconds 30: C 5, C 4, C 2, A 3, A 4, A 4,
// A 2, C 2, C 2, C 5, C 3, C 5 (C eight times, A four times).
TEST_P(QuizEndToEnd, TalliesOfTenScrollTheQuestionRowsUp) {
  const std::string wav = tempPath("twelve_" + std::to_string(GetParam()) + ".wav");
  test::Draws draws = drawsAfterOpening(nullptr);
  PtyTerminal t(quizOptions(wav, GetParam()));
  ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
  t.type("12\r");
  ASSERT_TRUE(t.waitForText(6, "出音数(2 から 12まで)は?")) << t.dump();
  t.type("2\r");

  std::vector<std::string> answers;
  for (int q = 1; q <= 12; ++q) {
    const std::string name = draws.question(2.0f).name();
    answers.push_back(name);
    if (q < 12)
      for (int k = 0; k < 4; ++k) draws.interference();

    ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == answerPrompt; })) << "question " << q << "\n" << t.dump();
    t.type(name + "\r");
    if (q == 12) break;  // the results follow at once
    // Below 10 the tally line stays on row 23; from 10 on its new line
    // scrolls it to row 22.
    const int tallyAt = q < 10 ? 23 : 22;
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(tallyAt) == tallyRow(q, 0); })) << "question " << q << "\n"
                                                                                 << t.dump();
    if (q == 11) {
      // Two scrolls so far: everything above has moved up two rows.
      EXPECT_EQ(t.rowText(1), "      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊  VER 0.8 Zarn");
      EXPECT_EQ(t.rowText(3), "出題数は? 12");
      EXPECT_EQ(t.rowText(4), "出音数(2 から 12まで)は? 2");
      EXPECT_EQ(t.rowText(5), "　出題     C    A");
      EXPECT_EQ(t.rowText(10), "");
      EXPECT_EQ(t.rowText(11), answeredRow(answers[9], true));
      EXPECT_EQ(t.rowText(12), answeredRow(answers[10], true));
      EXPECT_EQ(t.rowText(13), "");
      EXPECT_EQ(t.rowText(21), tallyRow(10, 0));
      EXPECT_EQ(t.rowText(22), tallyRow(11, 0));
      EXPECT_EQ(t.rowText(23), "");
    }
  }

  ASSERT_TRUE(t.waitForText(18, "つづけますか？")) << t.dump();
  // The last three tally lines were on rows 20 to 22; twenty scrolls leave
  // the last two on rows 1 and 2.
  EXPECT_EQ(t.rowText(1), tallyRow(11, 0));
  EXPECT_EQ(t.rowText(2), tallyRow(12, 0));
  EXPECT_EQ(t.rowText(3), "");
  EXPECT_EQ(t.rowText(5), "　    　問　　題　　終　　了");
  EXPECT_EQ(t.rowText(7), "　出題     C    A");
  EXPECT_EQ(t.rowText(8), "問題数     8    4");
  EXPECT_EQ(t.rowText(9), "　正解     8    4");
  EXPECT_EQ(t.rowText(10), "　誤答     0    0");
  EXPECT_EQ(t.rowText(11), "正解率   100% 100%");
  EXPECT_EQ(t.rowText(13), "＊＊　総合　 12 問中　 12 問正解　 100 ％　＊＊");
  EXPECT_EQ(t.rowText(15), "　　　　　　判定　Ｄ");

  t.type("n");
  const auto exit = t.waitExit();
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  EXPECT_EQ(exit->status, 0);
  expectNoNotice(t);
  std::filesystem::remove(wav);
}

}  // namespace
}  // namespace vorna::test
