#pragma once
// One note through the tone generator's synthesiser, as the tone and
// platform tests of the timbres render it: lead samples of silence, the
// note set for length samples, then tail samples after it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tone/timbre_synth.h"

namespace vorna::test {

inline std::vector<std::int16_t> renderNote(TimbreSynth& synth, double hz, std::size_t lead, std::size_t length,
                                            std::size_t tail) {
  std::vector<std::int16_t> out(lead + length + tail);
  synth.render(out.data(), lead);
  synth.setFrequency(hz);
  synth.render(out.data() + lead, length);
  synth.setFrequency(0.0);
  synth.render(out.data() + lead + length, tail);
  return out;
}

}  // namespace vorna::test
