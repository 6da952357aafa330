/*
 * Folds the difference into 0..11, then takes 12 off anything above 6: 11 becomes -1.
 */
#include "training/semitone_distance.h"

#include "training/note_names.h"

namespace vorna {

int semitoneDistance(int typedPitchClass, int rightPitchClass) {
  const int up = ((typedPitchClass - rightPitchClass) % pitchClassCount + pitchClassCount) % pitchClassCount;
  return up > pitchClassCount / 2 ? up - pitchClassCount : up;
}

}  // namespace vorna
