/*
 * Derives a note's frequency from the octave-6 table by a rounded right shift.
 */
#include "tone/pitch_table.h"

#include <stdexcept>

namespace vorna {

PitchSetting noteHertz(int semitone, int octave) {
  if (semitone < 0 || semitone >= semitonesPerOctave || octave < lowestOctave || octave > highestOctave) {
    throw std::out_of_range("noteHertz: semitone or octave out of range");
  }
  const unsigned base = topOctaveHertz[static_cast<std::size_t>(semitone)];
  const int shift = highestOctave - octave;
  // Handled apart because shift - 1 below would be negative, which is undefined.
  if (shift == 0) {
    return static_cast<PitchSetting>(base);
  }
  // B in octave 4: 7902 >> 2 is 1975, the bit out is 1, giving 1976.
  const unsigned lastBitOut = (base >> (shift - 1)) & 1U;
  return static_cast<PitchSetting>((base >> shift) + lastBitOut);
}

}  // namespace vorna
