// The quiz's main flow: start-up set-up, the opening with its pace pick,
// the two settings, the question loop, the results and the continue prompt.
// Each program line starts with program.line(n), which runs the break check
// and makes a run-time error report name that line.

#include <optional>
#include <string>

#include "console/poll_key.h"
#include "quiz/answer.h"
#include "quiz/note_table.h"
#include "quiz/pace.h"
#include "quiz/question_count.h"
#include "quiz/quiz_services.h"
#include "quiz/quiz_state.h"
#include "quiz/results.h"
#include "quiz/texts.h"
#include "quiz/title_banner.h"
#include "runtime/clock_text.h"
#include "runtime/numeric_value.h"
#include "runtime/program_control.h"

namespace vorna {

namespace {

const Single one(1);

// Lines 10 to 30: the screen set-up, the reset, the note table and the seed.
void startUp(QuizServices& s, QuizState& state) {
  Program& program = s.program;
  TextScreen& screen = s.screen;
  program.line(10);
  screen.clearScreen();
  screen.selectScreenMode(88);
  program.resetProgramState();
  state.clear();
  program.line(15);
  screen.setGraphicsPoint(0, 0);
  screen.fillArea(1, std::nullopt);
  program.line(20);
  program.line(22);
  fillNoteNames(state);
  program.line(30);
  const std::string time = clockText(s.clock.localTime());
  const std::string seconds = time.size() >= 2 ? time.substr(time.size() - 2) : time;
  s.random.reseedRandom(Double(numericValue(seconds)));
  screen.setColour(3);
}

// Lines 33 to 42: up to seven passes of seven colour steps, each pass ended
// by one key poll; a key of nonzero value picks the pace and ends the
// opening, otherwise a blip sounds.
void opening(QuizServices& s, QuizState& state) {
  Program& program = s.program;
  program.line(33);
  state.openingPass = one;
  bool picked = false;
  for (;;) {
    for (Single colour(1); colour <= Single(7); colour = colour + one) {
      program.line(35);
      waitUnits(s.waits, Single(openingStepUnits));
      program.line(36);
      s.screen.setColour(roundToInteger(colour));
      printTitleBanner(s);
    }
    program.line(37);
    const std::string key = pollKey(s.keys, [&] { program.lineCheck(); });
    if (numericValue(key) != 0.0) {
      program.line(40);
      picked = pickPace(state, key);
      break;
    }
    program.line(38);
    playOpeningBlip(s, state);
    state.openingPass = state.openingPass + one;
    if (!(state.openingPass < Single(8))) break;
  }
  if (!picked) {
    program.line(39);
    state.paceFactor = defaultPace;
  }
  program.line(42);
  s.screen.setColour(2);
  printTitleBanner(s);
}

// Lines 70 to 150: the two settings, each restarting the quiz when out of
// range, then the notes-in-play row.
void settings(QuizServices& s, QuizState& state) {
  Program& program = s.program;
  TextScreen& screen = s.screen;
  program.line(70);
  screen.printText("", true);
  screen.setColour(6);
  program.line(80);
  s.lineInput.inputText(quizText::questionCountPrompt(), state.questionCountText);
  program.line(85);
  state.questionTarget = Single::from(numericValue(state.questionCountText));
  if (state.questionTarget < Single(5)) program.restartProgram();
  program.line(90);
  s.lineInput.inputNumber(quizText::notesInPlayPrompt(), state.notesInPlay);
  program.line(100);
  if (state.notesInPlay < Single(2) || state.notesInPlay > Single(12)) program.restartProgram();
  program.line(105);
  printNotesInPlayRow(s, state);
  program.line(150);
  screen.printText("", true);
  screen.printText("", true);
  screen.setColour(7);
}

void waitAfterAnswer(QuizServices& s, const QuizState& state) {
  s.program.line(750);
  waitUnits(s.waits, scaledLimit(afterAnswerUnits, state.paceFactor));
}

// Lines 170 to 510.
void questionLoop(QuizServices& s, QuizState& state) {
  Program& program = s.program;
  for (;;) {
    program.line(170);
    waitUnits(s.waits, scaledLimit(beforeQuestionUnits, state.paceFactor));
    if (s.observer != nullptr) s.observer->questionDrawing(state);
    drawQuestion(s, state);
    if (s.observer != nullptr) s.observer->questionPlayed(state);
    askAndJudge(s, state);
    if (s.observer != nullptr) s.observer->answerJudged(state);
    program.line(390);
    showTallyLine(s, state);
    program.line(400);
    waitAfterAnswer(s, state);
    program.line(410);
    if (countQuestion(state)) return;
    playInterferenceNotes(s, state);
    program.line(500);
    waitAfterAnswer(s, state);
    s.screen.positionCursor(13, 1);
    s.screen.printText(std::string(36, ' '), true);
    program.line(510);
  }
}

// Lines 680 to 710. The poll loop sleeps on the keyboard queue instead of
// spinning; a break posted meanwhile wakes it, and the line check of the
// next pass takes the break.
[[noreturn]] void continuePrompt(QuizServices& s) {
  Program& program = s.program;
  TextScreen& screen = s.screen;
  program.line(680);
  screen.printText("", true);
  screen.printText("", true);
  screen.setColour(7);
  screen.printText(quizText::continuePrompt(), true);
  std::string key;
  for (;;) {
    program.line(690);
    key = pollKey(s.keys, [&] { program.lineCheck(); });
    if (!key.empty()) break;
    // A terminal whose input has gone away can deliver no further key.
    if (s.keys.inputEnded()) program.endProgram();
    s.keys.waitForKey();
  }
  program.line(700);
  if (key == "Y" || key == "y") program.restartProgram();
  program.line(710);
  program.endProgram();
}

[[noreturn]] void runOnce(QuizServices& s, QuizState& state) {
  startUp(s, state);
  opening(s, state);
  settings(s, state);
  questionLoop(s, state);
  if (s.observer != nullptr) s.observer->resultsReached(state);
  showResults(s, state);
  continuePrompt(s);
}

}  // namespace

void runQuiz(QuizServices& services) {
  QuizState state;
  for (;;) {
    try {
      runOnce(services, state);
    } catch (const ProgramRestart&) {
      // The program state has been reset; begin again at the first step.
    }
  }
}

}  // namespace vorna
