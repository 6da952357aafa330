// The note table, the order of the draws and the tone strings they play.

#include <gtest/gtest.h>

#include "support/raised_error.h"

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quiz/note_table.h"
#include "support/draw_model.h"
#include "support/quiz_rig.h"

namespace vorna::test {
namespace {

TEST(NoteTable, FillsTheTwelveNamesInTeachingOrderAndAgainAfterAClear) {
  const std::vector<std::string> order = {"C", "A", "F", "B", "E", "G", "D", "F#", "C#", "G#", "A#", "D#"};
  QuizState state;
  for (int round = 0; round < 2; ++round) {
    fillNoteNames(state);
    EXPECT_EQ(state.noteNames[0], "");
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(state.noteNames[i + 1], order[i]) << i + 1;
    for (std::size_t i = 13; i < QuizState::noteNameCount; ++i) EXPECT_EQ(state.noteNames[i], "");
    // The list holds twelve items only: a second fill without the clear
    // that every start and restart makes would read past its end.
    EXPECT_THROW(fillNoteNames(state), std::logic_error);
    state.clear();
  }
}

TEST(NoteTable, OctaveTextsCarryTheNumbersLeadingBlank) {
  for (int octave = 1; octave <= 5; ++octave) EXPECT_EQ(octaveTextFor(Single(octave)), "O " + std::to_string(octave));
}

TEST(NoteTable, AnIndexOutsideTheTableIsError9) {
  const QuizState state = readyState(12);
  EXPECT_EQ(noteNameAt(state, Single(15)), "");
  EXPECT_EQ(vorna::test::raisedError([&] { noteNameAt(state, Single(16)); }), errorNumber::subscript);
}

struct Drawn {
  std::string name;
  int octave;
};

// One stretch of draws: optionally a question, then optionally an
// interference group and the question after it.
struct DrawCase {
  const char* label;
  std::uint32_t state;
  float notesInPlay;
  std::optional<Drawn> question1;
  std::vector<Drawn> interference;  // empty: no group
  std::optional<Drawn> question2;
};

// Hand computation. The generator steps s' = (s x 16598013 + 12820163) mod
// 2^24; a draw is s' / 2^24; every product and sum below is rounded to a
// single.
//
// From state 0:
//   q1 octave  0xC39EC3 = 12820163  r = 0.76414126  r x 5 = 3.8207064 -> 3 + 1 = 4
//   q1 note    0x5B8E7A =  6000250  r = 0.35764277  r x 12 = 4.2917132 -> 4 + 1 = 5 "E"
//                                                   r x 3 = 1.0729283 -> 1 + 1 = 2 "A"
//   i1 name    0x1B5B55 =  1792853  r = 0.10686237  r x 12 = 1.2823484 -> 1 + 1 = 2 "A"
//   i1 octave  0xB520C4 = 11870404  r = 0.70753121  r x 5 = 3.5376561, + 1 = 4.5376558 -> 4
//   i2 name    0x0C4C77 =   806007  r = 0.04804176  r x 12 = 0.57650113 -> 0 + 1 = 1 "C"
//   i2 octave  0x89555E =  9000286  r = 0.53645885  r x 5 = 2.6822944, + 1 = 3.6822944 -> 3
//   i3 name    0xBA96A9 = 12228265  r = 0.72886139  r x 12 = 8.7463369 -> 8 + 1 = 9 "C#"
//   i3 octave  0x9DBEC8 = 10337992  r = 0.61619234  r x 5 = 3.0809617, + 1 = 4.0809617 -> 4
//   i4 name    0x3F826B =  4162155  r = 0.24808377  r x 12 = 2.9770052 -> 2 + 1 = 3 "F"
//   i4 octave  0x688382 =  6849410  r = 0.40825665  r x 5 = 2.0412831, + 1 = 3.0412831 -> 3
//   q2 octave  0xF29C3D = 15899709  r = 0.94769651  r x 5 = 4.7384825 -> 4 + 1 = 5
//   q2 note    0xB4FE0C = 11861516  r = 0.70700145  r x 12 = 8.4840174 -> 8 + 1 = 9 "C#"
//                                                   r x 3 = 2.1210043 -> 2 + 1 = 3 "F"
// From state 4162155 (i4 name above), with 2.5 notes in play:
//   q1 octave  6849410  r = 0.40825665  r x 5 = 2.0412831 -> 2 + 1 = 3
//   q1 note   15899709  r = 0.94769651  r x 2.5 = 2.3692412 -> 2 + 1 = 3 "F",
//   one past the whole notes in play.
// From state 0xB5907A = 11899002, an interference group:
//   i1 name    0x955555 =  9786709  r = 0.58333331  r x 12 = 6.99999976 exactly,
//              which rounds to the single 7 -> 7 + 1 = 8 "F#" (not 7 "D")
//   i1 octave  0xAF32C4 = 11481796  r = 0.68436837  r x 5 = 3.4218419, + 1 = 4.4218416 -> 4
//   i2 name    0xE61677 = 15079031  r = 0.89878029  r x 12 = 10.785363 -> 10 + 1 = 11 "A#"
//   i2 octave  0xA3F75E = 10745694  r = 0.64049327  r x 5 = 3.2024665, + 1 = 4.2024665 -> 4
//   i3 name    0x72B0A9 =  7516329  r = 0.44800812  r x 12 = 5.3760977 -> 5 + 1 = 6 "G"
//   i3 octave  0x5D70C8 =  6123720  r = 0.36500216  r x 5 = 1.8250108, + 1 = 2.8250108 -> 2
//   i4 name    0x486C6B =  4746347  r = 0.28290433  r x 12 = 3.3948519 -> 3 + 1 = 4 "B"
//   i4 octave  0x75C582 =  7718274  r = 0.46004498  r x 5 = 2.3002248, + 1 = 3.3002248 -> 3
// clang-format off
const std::vector<DrawCase> drawCases = {
    {"seed 0, twelve notes", 0, 12.0f, Drawn{"E", 4},
     {{"A", 4}, {"C", 3}, {"C#", 4}, {"F", 3}}, Drawn{"C#", 5}},
    {"seed 0, three notes", 0, 3.0f, Drawn{"A", 4},
     {{"A", 4}, {"C", 3}, {"C#", 4}, {"F", 3}}, Drawn{"F", 5}},
    {"fractional count reaches the next note", 4162155, 2.5f, Drawn{"F", 3}, {}, std::nullopt},
    {"rounded product in an interference name", 11899002, 2.0f, std::nullopt,
     {{"F#", 4}, {"A#", 4}, {"G", 2}, {"B", 3}}, std::nullopt},
};
// clang-format on

int hertzOf(const Drawn& note) {
  for (int i = 1; i <= 12; ++i)
    if (note.name == test::noteOrder[i]) return test::noteHz[i][note.octave - 1];
  ADD_FAILURE() << "no such note " << note.name;
  return 0;
}

class DrawOrder : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawOrder, QuestionsAndInterferenceNotesComeOutInTheOrderOfTheDraws) {
  const DrawCase& c = GetParam();
  QuizRig rig;
  QuizState state = readyState(12);
  state.notesInPlay = Single::exactly(c.notesInPlay);
  rig.random.randomSeed = c.state;
  std::vector<Drawn> played;

  const auto question = [&](const Drawn& expected) {
    drawQuestion(rig.services, state);
    EXPECT_EQ(state.expectedName, expected.name);
    EXPECT_EQ(state.noteNames[static_cast<std::size_t>(roundToInteger(state.noteIndex))], expected.name);
    EXPECT_EQ(state.octave, Single(expected.octave));
    EXPECT_EQ(state.octaveText, "O " + std::to_string(expected.octave));
    played.push_back(expected);
  };
  if (c.question1) question(*c.question1);
  if (!c.interference.empty()) {
    const auto drawn = playInterferenceNotes(rig.services, state);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(state.noteNames[static_cast<std::size_t>(roundToInteger(drawn[i].index))], c.interference[i].name) << i;
      EXPECT_EQ(drawn[i].octave, Single(c.interference[i].octave)) << i;
      played.push_back(c.interference[i]);
    }
  }
  if (c.question2) question(*c.question2);

  // Each string is "mfL4" + octave + name: a quarter note, 262 ticks
  // sounding and 37 ticks of gap, at the name's pitch in that octave.
  rig.waitForSilence();
  std::vector<Sound> expected;
  for (const Drawn& note : played) {
    expected.push_back({static_cast<PitchSetting>(hertzOf(note)), 262});
    expected.push_back({silentPitch, 37});
  }
  EXPECT_EQ(rig.generator.sounds(), expected);
}

INSTANTIATE_TEST_SUITE_P(HandComputed, DrawOrder, ::testing::ValuesIn(drawCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.label; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(OpeningBlip, DrawsFromAllTwelveWithTheOneAddedBeforeTheFloor) {
  // From state 11899002 the draw is 0.58333331: r x 12 rounds to 7, + 1 is
  // 8, "F#"; the blip names no octave and sounds in octave 4 after a reset.
  // From state 0 the draw is 0.76414126: r x 12 = 9.1696949, + 1 = 10.169695
  // -> 10 "G#".
  struct Case {
    std::uint32_t state;
    int index;
    PitchSetting hertz;
  };
  for (const Case c : {Case{11899002, 8, 1480}, Case{0, 10, 1661}}) {
    QuizRig rig;
    QuizState state = readyState(2);
    rig.tones.resetTonePlayer();
    rig.random.randomSeed = c.state;
    EXPECT_EQ(playOpeningBlip(rig.services, state), Single(c.index));
    rig.waitForSilence();
    // "mfl64": a 1/64 note, 15 ticks sounding and 1 tick of gap.
    EXPECT_EQ(rig.generator.sounds(), (std::vector<Sound>{{c.hertz, 15}, {silentPitch, 1}})) << c.state;
  }
}

}  // namespace
}  // namespace vorna::test
