#pragma once
// QuizState: every value of one quiz, from the opening to the continue
// prompt. Numbers are Singles (the loop counters of the steps are Singles
// too); texts are Shift-JIS byte strings. Every field starts at 0 or the
// empty text at start-up and again on every restart (clear()).

#include <array>
#include <cstddef>
#include <string>

#include "runtime/single.h"

namespace vorna {

struct QuizState {
  static constexpr std::size_t noteNameCount = 16;  // indexes 0..15
  static constexpr std::size_t tallyCount = 21;     // indexes 0..20

  // The note-name table; entries 1..12 are filled by fillNoteNames.
  std::array<std::string, noteNameCount> noteNames{};
  // Where the next read of the built-in note list starts (byte offset);
  // back at its first item after clear().
  std::size_t noteListPosition = 0;

  Single paceFactor;              // scale of every scaled wait
  Single openingPass;             // 1..8 during the opening sequence
  std::string questionCountText;  // the first prompt's line, as typed
  Single questionTarget;          // its numeric value
  Single notesInPlay;             // the second prompt's value, 2..12 once accepted
  Single questionsAsked;          // questions completed so far
  Single correctCount;
  Single wrongCount;
  std::array<Single, tallyCount> correctByNote{};
  std::array<Single, tallyCount> wrongByNote{};

  // The question being asked.
  Single octave;             // 1..5
  std::string octaveText;    // "O" and the number text of the octave
  Single noteIndex;          // 1..notesInPlay (one more for a fractional count)
  std::string expectedName;  // noteNames(noteIndex)
  std::string answer;        // the typed answer, then its folded form
  std::string typedAnswer;   // the typed answer as the line input gave it

  // The results.
  Single overallRate;
  Single rateUnit;
  Single gradeStep;
  std::string gradeLabel;

  void clear() { *this = QuizState{}; }
};

}  // namespace vorna
