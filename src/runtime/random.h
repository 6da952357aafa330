#pragma once
// The program's pseudo-random generator: a 24-bit linear congruential
// sequence, seeded from the clock's seconds.

#include <cstdint>

#include "runtime/single.h"

namespace vorna {

struct RandomGenerator {
  static constexpr std::uint32_t loadValue = 0x050000;
  static constexpr std::uint32_t multiplier = 0xFD43FD;
  static constexpr std::uint32_t increment = 0xC39EC3;

  // The generator state; only nextRandom and reseedRandom change it, and a
  // restart keeps it.
  std::uint32_t randomSeed = loadValue;

  // A draw in [0, 1), decided on the bit pattern of x: positive (upper 16
  // bits not all zero) steps and returns the new state's value; a pattern
  // whose upper 16 bits are zero returns the current value again; a set
  // sign bit reseeds from the pattern's bytes, then steps.
  Single nextRandom(Single x);

  // Replaces bits 8..23 of the state by the XOR of the double's two upper
  // 16-bit words; bits 0..7 stay. No step is taken.
  void reseedRandom(Double v);
};

}  // namespace vorna
