#pragma once
// The quiz's own texts, in Shift-JIS, converted once from the UTF-8 of the
// source. Every text's display width equals its length in bytes.

#include <string>

namespace vorna::quizText {

// The title banner's three lines (60, 60 and 74 columns).
const std::string& bannerLine1();
const std::string& bannerLine2();
const std::string& bannerLine3();

// The setting prompts (the line input adds "? ").
const std::string& questionCountPrompt();
const std::string& notesInPlayPrompt();

// The answer prompt, its verdicts and the tally line's labels.
const std::string& answerPrompt();
const std::string& rightVerdict();
const std::string& wrongVerdict();
const std::string& tallyOkLabel();    // 40 blanks and "OK:"
const std::string& tallyMissLabel();  // "  MISS:"

// The notes-in-play row's label (7 columns).
const std::string& notesRowLabel();

// The results screen.
const std::string& quizOverLine();
const std::string& askedLabel();
const std::string& rightLabel();
const std::string& wrongLabel();
const std::string& rateLabel();
const std::string& notAskedField();  // "   --"
const std::string& overallStart();
const std::string& overallAsked();
const std::string& overallRight();
const std::string& overallEnd();
const std::string& gradeIntro();
const std::string& continuePrompt();

// Grade labels, best first, and the label for no grade.
const std::string& gradeTopA();
const std::string& gradeA();
const std::string& gradeB();
const std::string& gradeC();
const std::string& gradeD();
const std::string& gradeE();
const std::string& gradeFail();

}  // namespace vorna::quizText
