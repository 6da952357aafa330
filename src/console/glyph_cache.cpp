/*
 * Turns the contents of a screen cell into the bytes the terminal needs, so that a redraw costs a
 * table lookup instead of a conversion. The constructor fills the 256 single-byte entries at once,
 * while double-byte entries are converted the first time each pair is asked for. Both paths end in
 * glyphOf, which marks the entry as known. The encoding is fixed at construction, so a kept entry
 * never has to be converted again.
 */
#include "console/glyph_cache.h"

#include <string>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

Glyph glyphOf(std::string_view utf8) {
  Glyph g;
  // Set even when the text below falls back to a blank, so a failed conversion is not tried again
  // on the next lookup.
  g.known = true;
  if (utf8.empty() || utf8.size() > g.bytes.size()) {
    g.bytes[0] = ' ';
    g.length = 1;
    return g;
  }
  for (std::size_t i = 0; i < utf8.size(); ++i) g.bytes[i] = utf8[i];
  g.length = static_cast<std::uint8_t>(utf8.size());
  return g;
}

// Has no four-byte form, so it holds only up to U+FFFF; the constructor asks for U+2400 to U+2421.
// U+2421 takes the last branch and gives E2 90 A1.
std::string utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return s;
}

// The first code point of a UTF-8 string of at most 4 bytes.
char32_t firstCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  // A missing continuation byte counts as zero bits, so a truncated string is not read past its
  // end.
  auto cont = [&](std::size_t i) -> char32_t {
    return i < s.size() ? static_cast<char32_t>(static_cast<unsigned char>(s[i]) & 0x3F) : 0;
  };
  if (b0 < 0x80) return b0;
  if (b0 < 0xE0) return (static_cast<char32_t>(b0 & 0x1F) << 6) | cont(1);
  if (b0 < 0xF0) return (static_cast<char32_t>(b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
  return (static_cast<char32_t>(b0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

}  // namespace

// Both ends of a range are included. A code point outside the table, 0 among them, gives false,
// which doubleByte turns into mayBeNarrow.
bool isSurelyWide(char32_t cp) {
  struct Range {
    char32_t first, last;
  };
  // clang-format off
  static constexpr Range wide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6},
  };
  // clang-format on
  for (const Range& r : wide) {
    if (cp >= r.first && cp <= r.last) return true;
  }
  return false;
}

GlyphCache::GlyphCache(TerminalEncoding encoding) : encoding_(encoding) {
  const bool utf8 = encoding == TerminalEncoding::utf8;
  for (int b = 0; b < 256; ++b) {
    std::string text;
    if (b < 0x20 || b == 0x7F) {
      // The control pictures, where the encoding has them.
      text = utf8 ? utf8Of(b == 0x7F ? 0x2421 : 0x2400 + static_cast<char32_t>(b)) : "?";
    } else if (b < 0x7F) {
      text.push_back(static_cast<char>(b));
    } else if (b >= 0xA1 && b <= 0xDF) {
      text = toTerminalText(std::string(1, static_cast<char>(b)), encoding);
    } else {
      text = " ";
    }
    singles_[static_cast<std::size_t>(b)] = glyphOf(text);
  }
}

const Glyph& GlyphCache::doubleByte(std::uint8_t lead, std::uint8_t trail) {
  // make_unique value-initializes the array, so every entry starts with known false.
  if (!doubles_) doubles_ = std::make_unique<std::array<Glyph, 65536>>();
  // The shift binds before the OR: lead 0x81 and trail 0x40 give index 0x8140.
  Glyph& g = (*doubles_)[static_cast<std::size_t>(lead) << 8 | trail];
  if (!g.known) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    switch (encoding_) {
      case TerminalEncoding::utf8:
        g = glyphOf(toUtf8(std::string_view(pair, 2)));
        // Must follow the assignment above, which replaces the whole glyph and resets this flag.
        g.mayBeNarrow = !isSurelyWide(firstCodePoint(g.text()));
        break;
      case TerminalEncoding::eucJp:
        // Every EUC-JP terminal draws its two- and three-byte characters
        // two columns wide.
        g = glyphOf(toEucJp(std::string_view(pair, 2)));
        break;
      case TerminalEncoding::shiftJis: {
        // The bytes themselves, when they are a Shift-JIS character.
        const bool validTrail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
        // The trail ranges leave out 0x7F, so the pair 81 7F is shown as 81 AC, the geta mark.
        g = glyphOf(validTrail ? std::string_view(pair, 2) : std::string_view("\x81\xAC"));
        break;
      }
    }
  }
  return g;
}

}  // namespace vorna
