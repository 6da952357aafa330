#pragma once
// How the band-limited step's table is computed: the running integral of
// the Kaiser-windowed sinc, sampled at every tabulated offset. The program
// carries the result as constant data (written at build time by
// table_tools/write_band_limited_step_table.cpp); this is the one place
// that says what the numbers are.

#include <vector>

#include "tone/band_limited_step.h"

namespace vorna {

// phases rows of taps entries, row j for the edge offset j / phases.
std::vector<BandLimitedStep::Tap> designBandLimitedStepTable();

}  // namespace vorna
