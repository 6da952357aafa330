#pragma once
// The names a learner may type for a note, read into a pitch class, and
// the one name the trainer shows and plays for each.
//
// Pitch classes count semitones up from C: 0 C, 1 C#, ... 11 B.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

inline constexpr int pitchClassCount = 12;

// The pitch class of a typed answer (Shift-JIS, as the line input leaves
// it), or nullopt when it names no note. Understood, with blanks (one-byte
// or full-width) around and between the parts:
//   - a letter C D E F G A B, upper or lower case, one-byte or full-width;
//   - the fixed-do names ド レ ミ ファ ソ ラ シ in katakana or hiragana;
//   - then at most one sign: "#", "♯" or full-width "＃" a semitone up,
//     "b", "♭" or full-width "ｂ" a semitone down, round the octave
//     ("Cb" is B, "E#" is F, "レ♭" is C#).
// Anything else (two signs, a letter beside the name, German "H", digits)
// is refused.
std::optional<int> parsePitchClass(std::string_view typedShiftJis);

// The name shown and played for a pitch class: the quiz's names, sharps
// written "#" ("C", "C#", ... "B").
std::string_view pitchClassName(int pitchClass);

// The quiz's teaching order as pitch classes: C, A, F, B, E, G, D, F#,
// C#, G#, A#, D#, read from the quiz's own note list.
const std::array<int, pitchClassCount>& teachingOrder();

}  // namespace vorna
