// The pace factor picked in the opening and the counted waits it scales.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiz/pace.h"
#include "support/quiz_rig.h"

namespace vorna::test {
namespace {

TEST(Waits, ALimitTakesItsFloorInStepsAndNoneBelowOne) {
  struct Case {
    float limit;
    std::uint32_t steps;
  };
  for (const Case c : {Case{0.0f, 0}, Case{0.5f, 0}, Case{-3.0f, 0}, Case{1.0f, 1}, Case{1.9999999f, 1},
                       Case{300.0f, 300}, Case{13500.000976f, 13500}, Case{54000.0f, 54000}}) {
    EXPECT_EQ(waitStepsFor(Single::exactly(c.limit)), c.steps) << c.limit;
    CountingWaits timer;
    waitUnits(timer, Single::exactly(c.limit));
    EXPECT_EQ(timer.steps(), std::vector<std::uint32_t>{c.steps}) << c.limit;
  }
}

TEST(Pace, AKeyOfValueZeroLeavesThePaceAlone) {
  for (const char* key : {"", "0", "a", "+", "-", ".", "&", "%", " "}) {
    QuizState state;
    state.paceFactor = Single(3);
    EXPECT_FALSE(pickPace(state, key)) << key;
    EXPECT_EQ(state.paceFactor, Single(3)) << key;
  }
}

struct PaceCase {
  const char* label;
  std::vector<KeyEvent> polls;  // what the opening's polls take, one per pass
  float pace;                   // d x 0.30000001192092896, rounded to a single
  int blips;                    // passes that ended without a pace
  std::uint32_t beforeQuestion, afterAnswer, resultsLine;
};

std::vector<KeyEvent> keysOf(const std::string& text) {
  std::vector<KeyEvent> keys;
  for (char c : text) keys.push_back(KeyEvent::character(static_cast<std::uint8_t>(c)));
  return keys;
}

// The limits are 20000, 15000 and 2000 times the pace, one single product
// each, then floored: 1 gives 0.30000001 and 6000.0002 -> 6000; 9 gives
// 2.7000000 and 54000.001 -> 54000; 7 gives 2.1000001 (2.1000000834 rounds
// up to the single 2.1000001431) and 42000.004 -> 42000; 3 gives 0.9000000
// and 13500.001 -> 13500; 5 gives 1.5000000596, which rounds to 1.5, the
// pace of an opening that runs out.
const std::vector<PaceCase> paceCases = {
    {"key 5", keysOf("5"), 1.5f, 0, 30000, 22500, 3000},
    {"key 1", keysOf("1"), 0x1.333334p-2f, 0, 6000, 4500, 600},
    {"key 9", keysOf("9"), 0x1.59999ap+1f, 0, 54000, 40500, 5400},
    {"0 and a letter first", keysOf("0a7"), 0x1.0ccccep+1f, 2, 42000, 31500, 4200},
    {"full-width 5", {KeyEvent::doubleByte(0x82, 0x54)}, 1.5f, 0, 30000, 22500, 3000},
    {"signs blanks and a special key first",
     {KeyEvent::character('+'), KeyEvent::character('-'), KeyEvent::character('.'), KeyEvent::character('&'),
      KeyEvent::character(' '), KeyEvent::specialKey(SpecialKey::f1), KeyEvent::character('3')},
     0x1.cccccep-1f,
     6,
     18000,
     13500,
     1800},
    {"no key in seven passes", keysOf("xxxxxxx"), 1.5f, 7, 30000, 22500, 3000},
};

class PaceKeys : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PaceKeys, TheOpeningsPollPicksThePaceOfEveryScaledWait) {
  const PaceCase& c = GetParam();
  QuizRig rig;
  for (const KeyEvent& key : c.polls) rig.keys.push(key);
  rig.type(
      "5\r2\r"
      "C\rC\rC\rC\rC\r"
      "n");
  const RunEnd end = rig.runQuiz();
  ASSERT_EQ(end.kind, RunEnd::normalEnd);

  // Seven colour steps of 300 units per pass; then per question the wait
  // before the tone and the wait after the tally line, and between
  // questions the wait after the interference notes; then 18 before the
  // results screen's empty lines.
  std::vector<std::uint32_t> expected(static_cast<std::size_t>(7 * c.polls.size()), 300);
  for (int q = 1; q <= 5; ++q) {
    expected.push_back(c.beforeQuestion);
    expected.push_back(c.afterAnswer);
    if (q < 5) expected.push_back(c.afterAnswer);
  }
  expected.insert(expected.end(), 18, c.resultsLine);
  EXPECT_EQ(rig.waits.steps(), expected);

  // A blip is a 1/64 note: 15 ticks. The questions and interference
  // notes are quarter notes.
  rig.waitForSilence();
  int blips = 0;
  for (const Sound& s : rig.generator.notes()) blips += s.ticks == 15 ? 1 : 0;
  EXPECT_EQ(blips, c.blips);

  QuizState state;
  if (c.blips < 7) {
    const KeyEvent& last = c.polls.back();
    std::string text = last.kind == KeyEvent::Kind::doubleByte
                           ? std::string{static_cast<char>(last.byte), static_cast<char>(last.trail)}
                           : std::string(1, static_cast<char>(last.byte));
    ASSERT_TRUE(pickPace(state, text));
    EXPECT_EQ(state.paceFactor, Single::exactly(c.pace));
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, PaceKeys, ::testing::ValuesIn(paceCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.label; *p; ++p) name += (*p == ' ' || *p == '-') ? '_' : *p;
  return name;
});

}  // namespace
}  // namespace vorna::test
