#pragma once
// Key events as the keyboard queue delivers them.

#include <cstdint>

namespace vorna {

// clang-format off
enum class SpecialKey : std::uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
  shiftF1, shiftF2, shiftF3, shiftF4, shiftF5, shiftF6, shiftF7, shiftF8, shiftF9, shiftF10,
  rollUp, rollDown, insert, del, up, left, right, down, homeClear, help,
};
// clang-format on

struct KeyEvent {
  enum class Kind : std::uint8_t {
    character,   // one byte: ASCII 32..126, katakana 161..223, control 1..31
    doubleByte,  // a Shift-JIS lead byte and trail byte
    special,     // a special key
  };
  Kind kind = Kind::character;
  std::uint8_t byte = 0;   // character: the byte; doubleByte: the lead byte
  std::uint8_t trail = 0;  // doubleByte: the trail byte
  SpecialKey special = SpecialKey::f1;

  static constexpr KeyEvent character(std::uint8_t b) { return {Kind::character, b, 0, SpecialKey::f1}; }
  static constexpr KeyEvent doubleByte(std::uint8_t lead, std::uint8_t trail) {
    return {Kind::doubleByte, lead, trail, SpecialKey::f1};
  }
  static constexpr KeyEvent specialKey(SpecialKey k) { return {Kind::special, 0, 0, k}; }
  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace vorna
