#pragma once
// The signed error of an answer in semitones.

namespace vorna {

// Typed minus right, the shorter way round the octave: -5 .. +6, 0 when
// right (+3 when C is typed for A, -2 when A is typed for B). A tritone,
// six semitones either way, counts upward: +6.
int semitoneDistance(int typedPitchClass, int rightPitchClass);

}  // namespace vorna
