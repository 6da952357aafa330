#pragma once
// The form in the terminal's encoding (UTF-8, EUC-JP or Shift-JIS) of each
// character a screen cell can hold, converted once and kept: the renderer
// looks one up for every cell it draws.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/terminal_encoding.h"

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
  explicit GlyphCache(TerminalEncoding encoding = TerminalEncoding::utf8);

  // A single-byte cell: ASCII as itself, half-width katakana, and a visible
  // one-column symbol for control bytes (a control picture in UTF-8, "?"
  // in the Japanese encodings, which have none); bytes without a character
  // show a blank. A double-byte cell whose character has no form in the
  // terminal's encoding shows the geta mark (U+3013).
  const Glyph& single(std::uint8_t byte) const { return singles_[byte]; }
  const Glyph& doubleByte(std::uint8_t lead, std::uint8_t trail);

 private:
  TerminalEncoding encoding_;
  std::array<Glyph, 256> singles_{};
  std::unique_ptr<std::array<Glyph, 65536>> doubles_;
};

// True when code point is drawn two columns wide by every terminal.
bool isSurelyWide(char32_t codePoint);

}  // namespace vorna
