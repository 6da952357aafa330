/*
 * Takes one answer from prompt to count: askAndJudge repeats the prompt until something is
 * entered, folds it, compares it with the expected name and raises the right or wrong counts,
 * whose totals showTallyLine prints. The expected name and note index must already be in the
 * state, where drawQuestion puts them.
 */
#include "quiz/answer.h"

#include <cstdint>

#include "quiz/texts.h"
#include "runtime/run_time_error.h"

namespace vorna {

namespace {

constexpr std::uint8_t firstFoldedCode = 75;  // "K"

// Returns a reference into the array, so that the caller's assignment changes the state itself.
// The range is tested after rounding, on the number that is used as the subscript.
Single& tallyAt(std::array<Single, QuizState::tallyCount>& tallies, Single index) {
  const int at = roundToInteger(index);
  if (at < 0 || at >= static_cast<int>(QuizState::tallyCount)) raiseError(errorNumber::subscript);
  return tallies[static_cast<std::size_t>(at)];
}

}  // namespace

std::string foldAnswer(std::string_view typed) {
  if (typed.empty()) return std::string();
  const auto k = static_cast<std::uint8_t>(typed.front());
  if (k < firstFoldedCode) return std::string(typed);
  // For example "f" is 102 and gives 70, "F", while an upper-case "K", 75, gives 43, "+".
  std::string folded(1, static_cast<char>(k - 32));
  if (typed.back() == '#') folded += '#';
  return folded;
}

void askAndJudge(QuizServices& services, QuizState& state) {
  Program& program = services.program;
  TextScreen& screen = services.screen;
  for (;;) {
    program.line(360);
    screen.positionCursor(13, 2);
    services.lineInput.inputText(quizText::answerPrompt(), state.answer);
    program.line(362);
    if (!state.answer.empty()) break;
  }
  // Kept before folding, which overwrites state.answer.
  state.typedAnswer = state.answer;
  program.line(364);
  if (static_cast<std::uint8_t>(state.answer.front()) >= firstFoldedCode) {
    program.line(366);
    state.answer = foldAnswer(state.answer);
  }
  const Single one(1);
  program.line(370);
  if (state.answer == state.expectedName) {
    screen.positionCursor(13, 16);
    screen.printText(quizText::rightVerdict(), false);
    // Looked up before either count changes, so a subscript error leaves both as they were, though
    // the verdict is already on the screen.
    Single& tally = tallyAt(state.correctByNote, state.noteIndex);
    tally = tally + one;
    state.correctCount = state.correctCount + one;
    return;
  }
  program.line(380);
  screen.positionCursor(13, 16);
  screen.printText(quizText::wrongVerdict(), true);
  Single& tally = tallyAt(state.wrongByNote, state.noteIndex);
  tally = tally + one;
  state.wrongCount = state.wrongCount + one;
}

void showTallyLine(QuizServices& services, const QuizState& state) {
  TextScreen& screen = services.screen;
  services.program.line(730);
  screen.positionCursor(23, 25);
  screen.printText(quizText::tallyOkLabel(), false);
  screen.printNumber(state.correctCount, false);
  screen.printText(quizText::tallyMissLabel(), false);
  screen.printNumber(state.wrongCount, true);
  services.program.line(740);
}

}  // namespace vorna
