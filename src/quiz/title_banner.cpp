/*
 * Homes the cursor, then prints the three banner texts in order, with a program.line call ahead of
 * each step and one after the last.
 */
#include "quiz/title_banner.h"

#include "quiz/texts.h"

namespace vorna {

void printTitleBanner(QuizServices& services) {
  Program& program = services.program;
  TextScreen& screen = services.screen;
  program.line(45);
  screen.positionCursor(1, 1);
  program.line(46);
  screen.printText(quizText::bannerLine1(), true);
  program.line(50);
  screen.printText(quizText::bannerLine2(), true);
  program.line(60);
  screen.printText(quizText::bannerLine3(), true);
  program.line(65);
}

}  // namespace vorna
