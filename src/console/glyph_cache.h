#pragma once
// The UTF-8 form of each character a screen cell can hold, converted once
// and kept: the renderer looks one up for every cell it draws.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace vorna {

struct Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;
  // For a double-byte character: true when terminals may draw it one column
  // wide (East Asian ambiguous or unknown width), so the renderer blanks
  // both of its cells before drawing it.
  bool mayBeNarrow = false;
  bool known = false;
  std::string_view text() const { return {bytes.data(), length}; }
};

class GlyphCache {
 public:
  GlyphCache();

  // A single-byte cell: ASCII as itself, half-width katakana, and a visible
  // one-column symbol for control bytes; bytes without a character show a
  // blank.
  const Glyph& single(std::uint8_t byte) const { return singles_[byte]; }
  const Glyph& doubleByte(std::uint8_t lead, std::uint8_t trail);

 private:
  std::array<Glyph, 256> singles_{};
  std::unique_ptr<std::array<Glyph, 65536>> doubles_;
};

// True when code point is drawn two columns wide by every terminal.
bool isSurelyWide(char32_t codePoint);

}  // namespace vorna
