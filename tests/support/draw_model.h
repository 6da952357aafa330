#pragma once
// An independent model of the quiz's draws for the tests: the 24-bit
// generator and the single-precision products written out with plain
// float arithmetic, so that a test can predict which notes a quiz asks.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace vorna::test {

inline const char* const noteOrder[13] = {"", "C", "A", "F", "B", "E", "G", "D", "F#", "C#", "G#", "A#", "D#"};

// Frequencies of the names in octaves 1..5, in the order above.
// clang-format off
inline const int noteHz[13][5] = {
    {0, 0, 0, 0, 0},
    {131, 262, 523, 1047, 2093},   // C
    {220, 440, 880, 1760, 3520},   // A
    {175, 349, 699, 1397, 2794},   // F
    {247, 494, 988, 1976, 3951},   // B
    {165, 330, 659, 1319, 2637},   // E
    {196, 392, 784, 1568, 3136},   // G
    {147, 294, 587, 1175, 2350},   // D
    {185, 370, 740, 1480, 2960},   // F#
    {139, 277, 554, 1109, 2218},   // C#
    {208, 415, 831, 1661, 3323},   // G#
    {233, 466, 932, 1865, 3730},   // A#
    {156, 311, 622, 1245, 2489},   // D#
};
// clang-format on

struct Note {
  int index = 0;
  int octave = 0;
  std::string name() const { return noteOrder[index]; }
  int hz() const { return noteHz[index][octave - 1]; }
};

class Draws {
 public:
  explicit Draws(std::uint32_t state) : state_(state) {}

  // The generator state for seconds 0..59 after the reseed from a state
  // whose low byte is lowByte: bits 8..23 become the XOR of the upper two
  // 16-bit words of the double.
  static std::uint32_t seededFromSeconds(int seconds, std::uint32_t lowByte) {
    const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(seconds));
    const std::uint32_t w2 = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
    const std::uint32_t w3 = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
    return ((w2 ^ w3) << 8) | (lowByte & 0xFF);
  }

  float next() {
    state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(state_) / 16777216.0f;
  }
  std::uint32_t state() const { return state_; }

  Note blip() {
    const volatile float product = next() * 12.0f;
    const volatile float sum = product + 1.0f;
    return {static_cast<int>(std::floor(sum)), 4};
  }
  Note question(float notesInPlay) {
    const volatile float o = next() * 5.0f;
    const int octave = static_cast<int>(std::floor(o)) + 1;
    const volatile float n = next() * notesInPlay;
    return {static_cast<int>(std::floor(n)) + 1, octave};
  }
  Note interference() {
    const volatile float n = next() * 12.0f;
    const int index = static_cast<int>(std::floor(n)) + 1;
    const volatile float o = next() * 5.0f;
    const volatile float o1 = o + 1.0f;
    return {index, static_cast<int>(std::floor(o1))};
  }

 private:
  std::uint32_t state_;
};

}  // namespace vorna::test
