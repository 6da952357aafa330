// The whole quiz through runQuiz: the opening, the settings and their
// restarts, the question loop, the results, the continue prompt, the
// program lines that errors and breaks are taken in.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "quiz/question_count.h"
#include "runtime/shift_jis.h"
#include "support/draw_model.h"
#include "support/eventually.h"
#include "support/quiz_rig.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

// With redirected keys every opening pass polls one byte; a byte whose
// numeric value is 0 lets the pass end with a blip.
const std::string noPaceKey7 = "xxxxxxx";

struct Played {
  const char* name;
  int octave;
  std::uint64_t ticks;  // sounding part; the gap follows
};

std::vector<Sound> soundsOf(const std::vector<Played>& notes) {
  std::vector<Sound> out;
  for (const Played& p : notes) {
    int hz = 0;
    for (int i = 1; i <= 12; ++i)
      if (std::string(p.name) == test::noteOrder[i]) hz = test::noteHz[i][p.octave - 1];
    out.push_back({static_cast<PitchSetting>(hz), p.ticks});
    out.push_back({silentPitch, p.ticks == 15 ? 1u : 37u});
  }
  return out;
}

// The clock reads 12:00:30, so the reseed puts 0x403E into bits 8..23 of
// the load value 0x050000, whose low byte is 0: the state is 0x403E00. Its
// draws, computed by hand as in the note table's tests (each product and
// sum rounded to a single):
//   blips       floor(r x 12 + 1):   G  G#  D#  E  A#  C  D#
//   question 1  C in octave 5        interference  G 1, A# 3, A# 4, D 3
//   question 2  C in octave 4        interference  B 3, C# 1, G 2,  E 3
//   question 3  C in octave 2        interference  D# 3, C# 3, D# 1, D# 3
//   question 4  F in octave 3        interference  A 5, E 5, A# 5, F 2
//   question 5  F in octave 4        (none after the last question)
// with three notes in play (C, A, F). Answered c (right), A (wrong),
// C (right), f (right), C (wrong): C 2 of 3, A never asked, F 1 of 2.
TEST(WholeQuiz, RunsFromTheOpeningToTheEndWithTheResultsOnTheScreen) {
  QuizRig rig;
  rig.type(noPaceKey7 + "5\r3\r" + "c\rA\rC\rf\rC\r" + "n");
  const RunEnd end = rig.runQuiz();
  EXPECT_EQ(end.kind, RunEnd::normalEnd);
  EXPECT_EQ(end.line, 710);
  EXPECT_FALSE(rig.keys.keyWaiting());

  const std::vector<std::string>& expected = fiveQuestionResultsRows();
  for (int r = 1; r <= 24; ++r) {
    const std::string want = r <= static_cast<int>(expected.size()) ? expected[static_cast<std::size_t>(r - 1)] : "";
    EXPECT_EQ(rig.row(r), want) << "row " << r;
  }
  EXPECT_EQ(rig.screen.cell(18, 1).colour, 7);
  EXPECT_EQ(rig.screen.cursor(), (ScreenPosition{19, 1}));
  EXPECT_EQ(rig.screen.planeColourAt(12, 40), 1);

  rig.waitForSilence();
  // clang-format off
  EXPECT_EQ(rig.generator.sounds(),
            soundsOf({{"G", 4, 15}, {"G#", 4, 15}, {"D#", 4, 15}, {"E", 4, 15}, {"A#", 4, 15}, {"C", 4, 15},
                      {"D#", 4, 15},
                      {"C", 5, 262}, {"G", 1, 262}, {"A#", 3, 262}, {"A#", 4, 262}, {"D", 3, 262},
                      {"C", 4, 262}, {"B", 3, 262}, {"C#", 1, 262}, {"G", 2, 262}, {"E", 3, 262},
                      {"C", 2, 262}, {"D#", 3, 262}, {"C#", 3, 262}, {"D#", 1, 262}, {"D#", 3, 262},
                      {"F", 3, 262}, {"A", 5, 262}, {"E", 5, 262}, {"A#", 5, 262}, {"F", 2, 262},
                      {"F", 4, 262}}));
  // clang-format on
}

TEST(WholeQuiz, TheSettingsStandOnRows5And6BelowTheGreenBanner) {
  QuizRig rig;
  rig.type(noPaceKey7 + "5\r");
  rig.endOfKeys();
  const RunEnd end = rig.runQuiz();
  // The note-count prompt meets the end of the keys: error 62 in line 90.
  EXPECT_EQ(end.kind, RunEnd::error);
  EXPECT_EQ(end.errorNumber, 62);
  EXPECT_EQ(end.line, 90);

  EXPECT_EQ(rig.row(1), "      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊");
  EXPECT_EQ(rig.row(2), "      ＊ 　       　絶 対 音 階 ト レ ー ニ ン グ     　  ＊");
  EXPECT_EQ(rig.row(3), "      ＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊＊  VER 0.8 Zarn");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(rig.screen.cell(r, 7).colour, 2) << r;
  EXPECT_EQ(rig.row(4), "");
  EXPECT_EQ(rig.row(5), "出題数は? 5");
  EXPECT_EQ(rig.row(6).substr(0, rig.row(6).find('?') + 1), "出音数(2 から 12まで)は?");
  EXPECT_EQ(rig.screen.cell(5, 1).colour, 6);
  EXPECT_EQ(rig.screen.planeColourAt(1, 1), 1);

  // Seven passes of seven colour steps, 300 units before each.
  EXPECT_EQ(rig.waits.steps(), std::vector<std::uint32_t>(49, 300));
  rig.waitForSilence();
  EXPECT_EQ(rig.generator.notes().size(), 7u);
}

TEST(WholeQuiz, Row13IsBlankedBeforeTheNextPromptAndTheTallyLineStays) {
  QuizRig rig;
  rig.type(noPaceKey7 + "5\r3\r" + "c\r");
  rig.endOfKeys();
  const RunEnd end = rig.runQuiz();
  EXPECT_EQ(end.kind, RunEnd::error);
  EXPECT_EQ(end.errorNumber, 62);
  EXPECT_EQ(end.line, 360);

  EXPECT_EQ(rig.row(7), "　出題     C    A    F");
  EXPECT_EQ(rig.row(8), "");
  EXPECT_EQ(rig.row(13), " 音階は ?");
  EXPECT_EQ(rig.row(23), std::string(64, ' ') + "OK: 1   MISS: 0");
  EXPECT_EQ(rig.screen.cell(13, 2).colour, 7);
}

struct SettingsCase {
  const char* keys;  // after the opening's seven polls
  RunEnd::Kind kind;
  int errorNumber;
  int line;  // where the run stopped once the keys ran out
};

// A restart begins again with the opening, whose first poll then meets the
// end of the keys and ends the program normally in line 37. An accepted
// setting goes on to the next prompt, whose line input meets the end: error
// 62 in the line of that prompt.
// clang-format off
const std::vector<SettingsCase> settingsCases = {
    {"4\r", RunEnd::normalEnd, 0, 37},
    {"\r", RunEnd::normalEnd, 0, 37},
    {"abc\r", RunEnd::normalEnd, 0, 37},
    {"4.99\r", RunEnd::normalEnd, 0, 37},
    {"5\r", RunEnd::error, 62, 90},
    {"5abc\r", RunEnd::error, 62, 90},
    {"5,3\r", RunEnd::error, 62, 80},  // refused by the line input, asked again
    {"5\r1\r", RunEnd::normalEnd, 0, 37},
    {"5\r13\r", RunEnd::normalEnd, 0, 37},
    {"5\r12.5\r", RunEnd::normalEnd, 0, 37},
    {"5\r2\r", RunEnd::error, 62, 360},
    {"5\r12\r", RunEnd::error, 62, 360},
    {"1E39\r", RunEnd::error, 6, 85},
    {"1E400\r", RunEnd::error, 6, 85},
    {"5.5%\r", RunEnd::error, 13, 85},
    {"&J\r", RunEnd::error, 2, 85},
};
// clang-format on

class Settings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, OutOfRangeCountsRestartSilentlyAndBadNumeralsFailInLine85) {
  const SettingsCase& c = GetParam();
  QuizRig rig;
  rig.type(noPaceKey7 + c.keys);
  rig.endOfKeys();
  const RunEnd end = rig.runQuiz();
  EXPECT_EQ(end.kind, c.kind);
  EXPECT_EQ(end.errorNumber, c.errorNumber);
  EXPECT_EQ(end.line, c.line);
  if (c.line == 37) {
    // Restarted: the screen was cleared and the opening ran once more up to
    // its first poll; the banner stands alone above an empty row 5.
    EXPECT_EQ(rig.waits.steps().size(), 49u + 7u);
    EXPECT_EQ(rig.row(5), "");
    EXPECT_EQ(rig.row(1).substr(0, 6), "      ");
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Settings, ::testing::ValuesIn(settingsCases));

struct ContinueCase {
  KeyEvent key;
  bool restarts;
};

class ContinuePrompt : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinuePrompt, OnlyYRestartsEveryOtherKeyEnds) {
  const ContinueCase& c = GetParam();
  QuizRig rig;
  rig.type(noPaceKey7 + "5\r2\r" + "C\rC\rC\rC\rC\r");
  rig.keys.push(c.key);
  rig.endOfKeys();
  const RunEnd end = rig.runQuiz();
  EXPECT_EQ(end.kind, RunEnd::normalEnd);
  if (c.restarts) {
    EXPECT_EQ(end.line, 37);  // the new opening's first poll
    EXPECT_EQ(rig.row(18), "");
  } else {
    EXPECT_EQ(end.line, 710);
    EXPECT_EQ(rig.row(18), "　　つづけますか？ Yes/No");
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ContinuePrompt,
                         ::testing::Values(ContinueCase{KeyEvent::character('Y'), true},
                                           ContinueCase{KeyEvent::character('y'), true},
                                           ContinueCase{KeyEvent::character('n'), false},
                                           ContinueCase{KeyEvent::character('N'), false},
                                           ContinueCase{KeyEvent::character('\r'), false},
                                           ContinueCase{KeyEvent::specialKey(SpecialKey::f1), false},
                                           ContinueCase{KeyEvent::doubleByte(0x82, 0x78), false}));  // full-width Ｙ

// After "Y" the second quiz starts from fresh tallies and a note table read
// again from the start of the list. Its draws follow from the state the
// first quiz left: only that state's low byte survives the new reseed.
TEST(Restart, TheSecondQuizStartsFromFreshTallies) {
  QuizRig rig;
  rig.type(noPaceKey7 + "5\r2\r" + "C\rC\rC\rC\rC\r" + "Y");
  test::Draws first(test::Draws::seededFromSeconds(30, 0));
  for (int i = 0; i < 7; ++i) first.blip();
  for (int q = 0; q < 5; ++q) {
    first.question(2.0f);
    if (q < 4)
      for (int k = 0; k < 4; ++k) first.interference();
  }
  test::Draws second(test::Draws::seededFromSeconds(30, first.state()));
  for (int i = 0; i < 7; ++i) second.blip();
  std::string answers;
  for (int q = 0; q < 5; ++q) {
    answers += second.question(2.0f).name() + "\r";
    if (q < 4)
      for (int k = 0; k < 4; ++k) second.interference();
  }
  rig.type(noPaceKey7 + "5\r2\r" + answers + "n");
  const RunEnd end = rig.runQuiz();
  EXPECT_EQ(end.kind, RunEnd::normalEnd);
  EXPECT_EQ(end.line, 710);
  EXPECT_EQ(rig.row(13), "＊＊　総合　 5 問中　 5 問正解　 100 ％　＊＊");
  EXPECT_EQ(rig.row(15), "　　　　　　判定　Ｄ");  // 2 notes: 100 / 50 = 2
}

TEST(QuestionCount, AFractionalCountEndsOnceReachedOrPassed) {
  QuizRig rig;
  rig.type(noPaceKey7 + "5.5\r2\r" + "C\rC\rC\rC\rC\rC\r" + "n");
  const RunEnd end = rig.runQuiz();
  EXPECT_EQ(end.kind, RunEnd::normalEnd);
  EXPECT_EQ(end.line, 710);
  EXPECT_NE(rig.row(13).find("＊＊　総合　 6 問中"), std::string::npos) << rig.row(13);
}

TEST(QuestionCount, ACountBeyondWhatTheCounterCanReachEndsWhereItStopsGrowing) {
  struct Case {
    float asked;
    float target;
    bool ends;
    float after;
  };
  // 2^24 + 1 is not a single: the sum rounds back to 2^24.
  for (const Case c : {Case{3.0f, 5.0f, false, 4.0f}, Case{4.0f, 5.0f, true, 5.0f}, Case{5.0f, 5.5f, true, 6.0f},
                       Case{4.0f, 5.5f, false, 5.0f}, Case{16777215.0f, 16777216.0f, true, 16777216.0f},
                       Case{16777215.0f, 1e10f, false, 16777216.0f}, Case{16777216.0f, 1e10f, true, 16777216.0f},
                       Case{16777216.0f, 16777216.0f, true, 16777216.0f}}) {
    QuizState state;
    state.questionsAsked = Single::exactly(c.asked);
    state.questionTarget = Single::exactly(c.target);
    EXPECT_EQ(countQuestion(state), c.ends) << c.asked << " of " << c.target;
    EXPECT_EQ(state.questionsAsked, Single::exactly(c.after));
  }
}

TEST(BreakKey, ABreakDuringAWaitIsTakenAtTheNextLine) {
  struct Case {
    std::size_t afterWait;
    int line;
  };
  // Wait 8 is the first of the second opening pass (line 35): the break is
  // taken at line 36, before the banner is drawn again. Wait 50 is the one
  // before the first question (line 170): taken at line 180, before a draw.
  for (const Case c : {Case{8, 36}, Case{50, 180}}) {
    QuizRig rig;
    rig.type(noPaceKey7 + "5\r2\r");
    rig.waits.after(c.afterWait, [&rig] { rig.breakKeys.post(BreakKey::ctrlC); });
    const std::uint32_t seedBefore = rig.random.randomSeed;
    const RunEnd end = rig.runQuiz();
    EXPECT_EQ(end.kind, RunEnd::brk);
    EXPECT_EQ(end.line, c.line);
    EXPECT_EQ(rig.waits.steps().size(), c.afterWait);
    if (c.line == 180) {
      // Seven blips drew seven times; the question drew nothing.
      test::Draws model(test::Draws::seededFromSeconds(30, seedBefore));
      for (int i = 0; i < 7; ++i) model.blip();
      EXPECT_EQ(rig.random.randomSeed, model.state());
    }
  }
}

// At a terminal a poll with no key waiting returns at once, so the
// continue prompt sleeps on the keyboard queue between polls. A key typed
// later, a break, or the terminal's input going away must still wake it.
enum class LateEvent { breakKey, key, inputEnds };

class TerminalUser : public ScreenObserver {
 public:
  TerminalUser(QuizRig& rig, LateEvent event) : rig_(rig), event_(event) {}
  ~TerminalUser() override {
    finished_ = true;
    if (late_.joinable()) late_.join();
  }
  void finished() { finished_ = true; }
  // The prompt did not wake by itself and had to be given a key.
  bool rescued() const { return rescued_; }

  void screenChanged(const TextScreen& screen) override {
    // The settings and answers are typed once the first prompt shows, so
    // that the opening's polls find no key.
    if (!typed_ && screen.rowText(5).rfind("出題数は?", 0) == 0) {
      typed_ = true;
      rig_.type("5\r2\rC\rC\rC\rC\rC\r");
    }
    if (!armed_ && screen.rowText(18).find("つづけますか？") != std::string::npos) {
      armed_ = true;
      late_ = std::thread([this] {
        // Once the prompt sleeps on the queue.
        eventually([this] { return rig_.keys.keyAwaited() || finished_; });
        switch (event_) {
          case LateEvent::breakKey: rig_.breakKeys.post(BreakKey::ctrlC); break;
          case LateEvent::key: rig_.keys.push(KeyEvent::character('n')); break;
          case LateEvent::inputEnds: rig_.keys.endOfInput(); break;
        }
        // Should the prompt never wake, end it with a key so that the test
        // fails instead of hanging.
        if (!eventually([this] { return finished_.load(); })) {
          rescued_ = true;
          rig_.keys.push(KeyEvent::character('x'));
        }
      });
    }
  }

 private:
  QuizRig& rig_;
  LateEvent event_;
  bool typed_ = false;
  bool armed_ = false;
  std::atomic<bool> finished_{false};
  std::atomic<bool> rescued_{false};
  std::thread late_;
};

TEST(ContinuePromptAtATerminal, SleepsUntilAKeyOrABreakArrives) {
  struct Case {
    LateEvent event;
    RunEnd::Kind kind;
    int line;
  };
  for (const Case c : {Case{LateEvent::breakKey, RunEnd::brk, 690}, Case{LateEvent::key, RunEnd::normalEnd, 710},
                       Case{LateEvent::inputEnds, RunEnd::normalEnd, 690}}) {
    QuizRig rig(false);
    TerminalUser user(rig, c.event);
    rig.screen.setObserver(&user);
    const RunEnd end = rig.runQuiz();
    user.finished();
    rig.screen.setObserver(nullptr);
    EXPECT_FALSE(user.rescued());
    EXPECT_EQ(end.kind, c.kind) << static_cast<int>(c.event);
    EXPECT_EQ(end.line, c.line) << static_cast<int>(c.event);
    // With no key in the opening all seven passes played a blip.
    rig.waitForSilence();
    int blips = 0;
    for (const Sound& s : rig.generator.notes()) blips += s.ticks == 15 ? 1 : 0;
    EXPECT_EQ(blips, 7);
  }
}

}  // namespace
}  // namespace vorna::test
