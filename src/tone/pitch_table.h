#pragma once
// The pitch of a note: the frequency in whole hertz of every semitone in
// octaves 0..6, equal temperament with A of octave 2 at 440 Hz.

#include <array>
#include <cstdint>

#include "tone/tone_generator.h"

namespace vorna {

inline constexpr int semitonesPerOctave = 12;
inline constexpr int lowestOctave = 0;
inline constexpr int highestOctave = 6;

// Octave 6 in whole hertz, C (semitone 0) to B (semitone 11): the values of
// 7040 x 2^((semitone - 9) / 12) rounded to whole hertz.
inline constexpr std::array<std::uint16_t, semitonesPerOctave> topOctaveHertz = {4186, 4435, 4699, 4978, 5274, 5588,
                                                                                 5920, 6272, 6645, 7040, 7459, 7902};

// The frequency of semitone 0..11 in octave 0..6: the octave-6 value shifted
// right by (6 - octave) bits, plus the last bit shifted out (halves round
// up). Arguments outside those ranges are a programming error
// (std::out_of_range).
PitchSetting noteHertz(int semitone, int octave);

}  // namespace vorna
