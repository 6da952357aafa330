/*
 * Draws and reseeds work on the raw bit patterns of their floating-point arguments. Both update
 * the one state randomSeed, cut to 24 bits so that dividing it by 2^24 stays below 1.
 */
#include "runtime/random.h"

#include <bit>

namespace vorna {

namespace {

constexpr std::uint32_t stateMask = 0xFFFFFF;

// s / 2^24 is exact in single precision for any 24-bit s.
Single valueOf(std::uint32_t state) { return Single::exactly(static_cast<float>(state) * 0x1p-24f); }

std::uint32_t step(std::uint32_t state) {
  // The product fits easily in 64 bits: both factors are below 2^24.
  std::uint64_t next = std::uint64_t{state} * RandomGenerator::multiplier + RandomGenerator::increment;
  return static_cast<std::uint32_t>(next) & stateMask;
}

}  // namespace

Single RandomGenerator::nextRandom(Single x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x.value());
  // Testing the bit rather than x < 0 also sends negative zero down this path.
  if (bits & 0x80000000u) {
    const std::uint32_t b0 = bits & 0xFF;
    const std::uint32_t b1 = (bits >> 8) & 0xFF;
    const std::uint32_t b2 = (bits >> 16) & 0xFF;
    const std::uint32_t b3 = bits >> 24;
    // For x = -1, bits 0xBF800000, the seed is 0x800000 + 0xBF = 0x8000BF.
    randomSeed = (b2 * 65536 + b1 * 256 + b0 + b3) & stateMask;
  } else if ((bits >> 16) == 0) {
    return valueOf(randomSeed & stateMask);
  }
  randomSeed = step(randomSeed & stateMask);
  return valueOf(randomSeed);
}

void RandomGenerator::reseedRandom(Double v) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v.value());
  const std::uint32_t w2 = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
  const std::uint32_t w3 = static_cast<std::uint32_t>(bits >> 48);
  // For v = 1.0 the words are 0 and 0x3FF0, so state 0x050000 becomes 0x3FF000.
  randomSeed = (((w2 ^ w3) << 8) | (randomSeed & 0xFF)) & stateMask;
}

}  // namespace vorna
