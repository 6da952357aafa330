#include "tone/band_limited_step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tone/band_limited_step_design.h"

namespace vorna {
namespace {

// The program carries the table as data written at build time; it must be
// the design's table bit for bit, not merely close to it.
TEST(BandLimitedStep, BuiltInTableIsTheDesignBitForBit) {
  const std::vector<BandLimitedStep::Tap> design = designBandLimitedStepTable();
  ASSERT_EQ(design.size(), static_cast<std::size_t>(BandLimitedStep::phases) * BandLimitedStep::taps);
  const BandLimitedStep& step = BandLimitedStep::shared();
  for (int j = 0; j < BandLimitedStep::phases; ++j) {
    const auto row = step.row(j);
    ASSERT_EQ(std::memcmp(row.data(), &design[static_cast<std::size_t>(j) * BandLimitedStep::taps], row.size_bytes()),
              0)
        << "row " << j;
  }
}

// addResidual reads the rows it is given: at a tabulated offset the ring
// receives the row's values scaled, between two offsets the interpolation.
TEST(BandLimitedStep, AddResidualReadsTheTabulatedRow) {
  const BandLimitedStep& step = BandLimitedStep::shared();
  for (int j : {0, 1, 700, BandLimitedStep::phases - 1}) {
    std::vector<float> ring(BandLimitedStep::taps, 0.0f);
    step.addResidual((j + 0.5) / BandLimitedStep::phases, 2.0, ring.data(), ring.size(), 0);
    const auto row = step.row(j);
    for (int k = 0; k < BandLimitedStep::taps; ++k) {
      EXPECT_EQ(ring[k], 2.0f * (row[k].value + 0.5f * row[k].slope)) << "row " << j << " tap " << k;
    }
  }
}

}  // namespace
}  // namespace vorna
