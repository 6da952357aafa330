#pragma once
// The note-name table and every random choice of a note and an octave: the
// opening blips, the question and the four interference notes after it.
//
// Every draw is nextRandom(1), a Single r in [0, 1); every product and sum
// is one single-precision operation, so a value such as 0.58333331 x 12
// rounds to 7 before it is floored. The order of the draws is fixed: a
// blip takes one, a question two (octave, then note), an interference group
// eight (name, then octave, four times).

#include <array>
#include <string>
#include <string_view>

#include "quiz/quiz_services.h"
#include "quiz/quiz_state.h"
#include "runtime/single.h"

namespace vorna {

// The built-in list the table is read from, in teaching order.
inline constexpr std::string_view builtInNoteList = "C,A,F,B,E,G,D,F#,C#,G#,A#,D#";
inline constexpr int noteNamesFilled = 12;

// Reads the list's next item from state.noteListPosition: blanks before the
// item are skipped, the item runs to the next comma or the end. Reading past
// the last item is a programming error (std::logic_error): the list is read
// again from its first item after every clear().
std::string readNoteListItem(QuizState& state);

// Fills noteNames(1..12) from the list.
void fillNoteNames(QuizState& state);

// noteNames(index) through roundToInteger; error 9 outside 0..15.
const std::string& noteNameAt(const QuizState& state, Single index);

// "O" followed by numberText(octave): "O 1" .. "O 5".
std::string octaveTextFor(Single octave);

// One opening blip: i = floor(r x 12 + 1), then "mfl64" + noteNames(i) in
// the foreground. Returns i. Runs inside the caller's program line.
Single playOpeningBlip(QuizServices& services, QuizState& state);

// The question (program lines 180 to 350): octave = floor(r x 5) + 1, note
// index = floor(r x notesInPlay) + 1, expected name; plays
// "mfL4" + octave text + name. Leaves octave, octaveText, noteIndex and
// expectedName in the state.
void drawQuestion(QuizServices& services, QuizState& state);

struct DrawnNote {
  Single index;   // into noteNames, 1..12
  Single octave;  // 1..5
};

// The four interference notes (program lines 420 to 490), each from all
// twelve names: i = floor(r x 12) + 1, octave = floor(r x 5 + 1), played as
// "mfL4" + octave text + noteNames(i). Returns what was drawn.
std::array<DrawnNote, 4> playInterferenceNotes(QuizServices& services, QuizState& state);

}  // namespace vorna
