/*
 * Whole-number arithmetic takes a note from tempo, length and dots to units, then to sounding and
 * gap parts, then to ticks.
 */
#include "tone/note_duration.h"

#include <algorithm>

namespace vorna {

std::uint32_t durationUnits(unsigned tempo, unsigned length, unsigned dots) {
  const std::uint32_t plain = 96000U / (tempo * length);
  std::uint32_t total = plain;
  std::uint32_t addition = plain;
  // Tempo 120 and length 4 give 200 units; two dots add 100 and 50, making 350.
  for (unsigned dot = 0; dot < dots && addition > 0; ++dot) {
    addition /= 2;
    total += addition;
  }
  return total;
}

NoteParts splitNote(std::uint32_t units, std::uint8_t articulationCode) {
  NoteParts parts{};
  switch (articulationCode) {
    case articulation::legato: parts = {units, 0}; break;
    case articulation::staccato: parts = {3 * units / 4, units / 4}; break;
    default: parts = {7 * units / 8, units / 8}; break;
  }
  // One unit split normally gives 0 and 0, so the sounding part is raised.
  parts.soundingUnits = std::max<std::uint32_t>(parts.soundingUnits, 1);
  return parts;
}

std::uint16_t unitsToTicks(std::uint32_t units) { return static_cast<std::uint16_t>(units + units / 2); }

}  // namespace vorna
