#pragma once
// The pitch test's fixed texts in Shift-JIS, converted once from the
// UTF-8 of the source. Every text's display width equals its length in
// bytes, as the quiz's are. The answer prompt, the refusal of a text that
// names no note, "試行 " and "出音" are the training's.

#include <string>

namespace vorna::pitchTestText {

const std::string& title();          // row 1
const std::string& keyHelp();        // row 24, the keys of a trial
const std::string& noFeedback();     // row 5: the results come at the end
const std::string& timbreLabel();    // "音色 " before the timbre's name
const std::string& octaveLabel();    // "オクターブ " before the octave(s)
const std::string& allOctaves();     // the quiz's five
const std::string& resultsTitle();   // the end screen's title
const std::string& resultsHeader();  // its table's header
const std::string& wholeLabel();     // "全体 " before right/trials
const std::string& rightCount();     // " 正解 " after it
const std::string& medianLabel();    // "中央値 " before the ms
const std::string& errorLabel();     // "誤差 " before the mean semitones
const std::string& semitones();      // " 半音"
const std::string& chanceLabel();    // "当て推量なら " before the chance rate
const std::string& chanceP();        // the p-value's explanation, before "p = ..."
const std::string& endKey();         // a key ends the program

}  // namespace vorna::pitchTestText
