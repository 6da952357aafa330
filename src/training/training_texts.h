#pragma once
// The training screens' fixed texts in Shift-JIS, converted once from the
// UTF-8 of the source. Every text's display width equals its length in
// bytes, as the quiz's are.

#include <string>

namespace vorna::trainingText {

const std::string& title();              // row 1
const std::string& keyHelp();            // row 24, the keys of a trial
const std::string& notesLabel();         // "出音" before the notes in play
const std::string& trialLabel();         // "試行 " before n/total
const std::string& fromTheStart();       // no history: the first two notes, nothing carries over
const std::string& firstInHistory();     // a history without training yet: the first two, kept from now on
const std::string& fromHistory();        // before the count of training records carried over
const std::string& fromHistoryTrials();  // after it, before the notes in play
const std::string& fromHistoryNotes();   // after those
const std::string& notANote();           // a typed text that names no note
const std::string& rightVerdict();       // " ** 正解 **  " before the time
const std::string& milliseconds();       // " ms"
const std::string& wrongVerdict();       // "  まちがい　正しくは "
const std::string& semitones();          // " 半音" after the signed distance
const std::string& compareLabel();       // "  聞きくらべ: "
const std::string& arrow();              // between the notes compared
const std::string& nextKey();            // a key starts the next trial
const std::string& allMastered();        // the reason a note joins, before it
const std::string& joins();              // " が加わります"
const std::string& replays();            // "もう一度 " before the count
const std::string& resultsTitle();       // the end screen's title
const std::string& resultsHeader();      // its table's header
const std::string& mastered();           // "習得"
const std::string& notYet();             // "まだ"
const std::string& endKey();             // a key ends the program
const std::string& nextStepLabel();      // "次の一歩: "
const std::string& stepPractiseNote();   // "... を重点的に（正解率を 90% 以上へ）"
const std::string& stepFaster();         // "... をもっと速く（中央値を 2 秒以内へ）"
const std::string& stepMoreTrials();     // before the window
const std::string& stepMoreTrialsEnd();  // after it
const std::string& stepNewNote();        // a note joined: keep on with it
const std::string& stepAllDone();        // all twelve mastered
const std::string& noTrials();           // the session ended before a trial

}  // namespace vorna::trainingText
