/*
 * Turns the tallies in QuizState into the closing table, the overall line and a grade. showResults
 * drives it: it prints the note names through printNotesInPlayRow, reads the per-note tallies
 * through tallyAt, then works out the overall rate, the guessing rate and the grade step, the last
 * dividing the first by the second. The rate functions only compute; showResults stores what they
 * return in the state. printNotesInPlayRow also serves the settings step, before any question is
 * asked.
 */
#include "quiz/results.h"

#include "quiz/note_table.h"
#include "quiz/pace.h"
#include "quiz/texts.h"
#include "runtime/run_time_error.h"

namespace vorna {

namespace {

const Single one(1);
const Single hundred(100);

Single tallyAt(const std::array<Single, QuizState::tallyCount>& tallies, Single index) {
  // The range test comes before the cast, which would turn a negative index into a huge one. An
  // index of 21 raises the subscript error.
  const int at = roundToInteger(index);
  if (at < 0 || at >= static_cast<int>(QuizState::tallyCount)) raiseError(errorNumber::subscript);
  return tallies[static_cast<std::size_t>(at)];
}

// One of the table's rows of fields: for each note i, field(i).
template <typename Field>
void eachNote(const QuizState& state, Field field) {
  // A fractional count stops at its whole part: 5.5 gives fields 1 to 5.
  for (Single i(1); i <= state.notesInPlay; i = i + one) field(i);
}

}  // namespace

void printNotesInPlayRow(QuizServices& services, const QuizState& state) {
  Program& program = services.program;
  TextScreen& screen = services.screen;
  program.line(110);
  screen.setColour(2);
  screen.printText(quizText::notesRowLabel(), false);
  program.line(120);
  for (Single i(1); i <= state.notesInPlay; i = i + one) {
    program.line(130);
    const std::string& name = noteNameAt(state, i);
    screen.printText("   ", false);
    // "F#" fills 3 + 2 columns, "C" needs 3 + 1 + 1. The empty() test must come first, since
    // back() requires a character.
    if (name.empty() || name.back() != '#') screen.printText(" ", false);
    program.line(135);
    screen.printText(name, false);
    program.line(137);
  }
}

// The sum is the divisor, so at least one answer must have been counted.
Single overallRateOf(Single correct, Single wrong) { return floorOf(correct / (correct + wrong) * hundred); }

// Two notes give 50, three 33 and twelve 8, so the accepted counts never hand gradeStepOf a zero
// divisor.
Single rateUnitOf(Single notesInPlay) { return floorOf(one / notesInPlay * hundred); }

// A perfect 100 gives step 2 with two notes but 12 with twelve, so the grade within reach depends
// on the notes in play.
Single gradeStepOf(Single overallRate, Single rateUnit) { return floorOf(overallRate / rateUnit); }

// The order of the tests matters, each taking what those above let through: 9 and 10 give A, 6 to
// 8 give B, 0 falls to the last.
const std::string& gradeLabelOf(Single gradeStep) {
  if (gradeStep > Single(10)) return quizText::gradeTopA();
  if (gradeStep > Single(8)) return quizText::gradeA();
  if (gradeStep > Single(5)) return quizText::gradeB();
  if (gradeStep > Single(3)) return quizText::gradeC();
  if (gradeStep > Single(1)) return quizText::gradeD();
  if (gradeStep == Single(1)) return quizText::gradeE();
  return quizText::gradeFail();
}

void showResults(QuizServices& services, QuizState& state) {
  Program& program = services.program;
  TextScreen& screen = services.screen;

  program.line(520);
  screen.printText("", true);
  screen.setColour(3);
  program.line(530);
  screen.printText(quizText::quizOverLine(), true);
  program.line(540);
  for (Single n(1); n <= Single(18); n = n + one) {
    program.line(545);
    waitUnits(services.waits, scaledLimit(resultsLineUnits, state.paceFactor));
    program.line(547);
    screen.printText("", true);
  }

  program.line(550);
  screen.positionCursor(7, 1);
  printNotesInPlayRow(services, state);
  screen.setColour(7);

  program.line(560);
  screen.positionCursor(8, 1);
  screen.printText(quizText::askedLabel(), false);
  program.line(570);
  eachNote(state,
           [&](Single i) { screen.printField(tallyAt(state.correctByNote, i) + tallyAt(state.wrongByNote, i)); });
  program.line(580);
  screen.positionCursor(9, 1);
  screen.printText(quizText::rightLabel(), false);
  program.line(590);
  eachNote(state, [&](Single i) { screen.printField(tallyAt(state.correctByNote, i)); });
  program.line(600);
  screen.positionCursor(10, 1);
  screen.printText(quizText::wrongLabel(), false);
  program.line(610);
  eachNote(state, [&](Single i) { screen.printField(tallyAt(state.wrongByNote, i)); });

  program.line(620);
  screen.positionCursor(11, 1);
  screen.printText(quizText::rateLabel(), true);
  screen.positionCursor(11, 8);
  program.line(630);
  for (Single i(1); i <= state.notesInPlay; i = i + one) {
    program.line(640);
    const Single right = tallyAt(state.correctByNote, i);
    const Single asked = right + tallyAt(state.wrongByNote, i);
    // A note that was not asked has no rate; this keeps 0 / 0 out of the division below.
    if (asked == Single(0)) {
      screen.printText(quizText::notAskedField(), false);
    } else {
      program.line(650);
      // Not floored: the field rounds it.
      screen.printField(right / asked * hundred);
    }
    program.line(660);
  }
  program.line(670);
  // Column i x 5 + 8 follows field i: 13 for note 1, 18 for note 2. With 5-column fields it is
  // also where the next field begins, so the signs go in after the whole row.
  eachNote(state, [&](Single i) {
    screen.positionCursor(11, roundToInteger(i * Single(5) + Single(8)));
    screen.printText("%", true);
  });

  program.line(672);
  state.overallRate = overallRateOf(state.correctCount, state.wrongCount);
  program.line(673);
  screen.setColour(6);
  screen.positionCursor(13, 1);
  screen.printText(quizText::overallStart(), false);
  screen.printNumber(state.correctCount + state.wrongCount, false);
  screen.printText(quizText::overallAsked(), false);
  screen.printNumber(state.correctCount, false);
  screen.printText(quizText::overallRight(), false);
  screen.printNumber(state.overallRate, false);
  screen.printText(quizText::overallEnd(), true);

  program.line(674);
  if (state.correctCount + state.wrongCount < Single(5)) return;
  program.line(675);
  state.gradeLabel = quizText::gradeFail();
  state.rateUnit = rateUnitOf(state.notesInPlay);
  program.line(676);
  state.gradeStep = gradeStepOf(state.overallRate, state.rateUnit);
  program.line(677);
  if (!(state.gradeStep > Single(8))) program.line(678);
  state.gradeLabel = gradeLabelOf(state.gradeStep);
  program.line(679);
  screen.printText("", true);
  screen.setColour(4);
  screen.printText(quizText::gradeIntro() + state.gradeLabel, true);
}

}  // namespace vorna
