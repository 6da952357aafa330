#pragma once
// How long a note lasts: its duration in units of 1/400 s from the tempo,
// its length and its dots; the split of a note into a sounding part and a
// gap by the articulation; and units turned into ticks of 1/600 s.

#include <cstdint>

namespace vorna {

// The articulation codes kept in ToneSettings::articulation.
namespace articulation {
inline constexpr std::uint8_t legato = 1;
inline constexpr std::uint8_t staccato = 2;
inline constexpr std::uint8_t normal = 3;
}  // namespace articulation

// floor(96000 / (tempo x length)) units, then every dot adds half (rounded
// down) of the previous addition, the first dot half of the plain duration.
// tempo 32..255 and length 1..64 keep the result below 6000.
std::uint32_t durationUnits(unsigned tempo, unsigned length, unsigned dots);

struct NoteParts {
  std::uint32_t soundingUnits;  // at least 1
  std::uint32_t gapUnits;       // 0: no gap entry
};

// Normal: 7/8 sounding, 1/8 gap; staccato: 3/4 and 1/4; legato: all
// sounding, no gap (each share rounded down). An unknown code counts as
// normal.
NoteParts splitNote(std::uint32_t units, std::uint8_t articulationCode);

// One unit is 1.5 ticks: u + floor(u / 2).
std::uint16_t unitsToTicks(std::uint32_t units);

}  // namespace vorna
