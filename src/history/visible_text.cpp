/*
 * Rewrites a byte string so that its control characters show as printable text. visibleText takes
 * one unit at a time from the front; firstUnit classifies it, using utf8SequenceLength to tell a
 * real character from a stray byte. Units that are not control characters are copied unchanged,
 * malformed bytes included.
 */
#include "history/visible_text.h"

namespace vorna {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the text's start (no overlong
// form, no surrogate, nothing above U+10FFFF); 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (!isContinuation(byte(k))) return 0;
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 gives the surrogate
  // U+D800.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

constexpr char hexDigits[] = "0123456789abcdef";

}  // namespace

TextUnit firstUnit(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x20 || lead == 0x7F) return {1, true, lead};
  if (lead < 0x80) return {1, false, 0};
  const std::size_t length = utf8SequenceLength(text);
  // A stray 0x9B is a control character with its own value as code, while a stray 0xE9 passes as
  // an ordinary byte.
  if (length == 0) return {1, lead <= 0x9F, static_cast<unsigned char>(lead <= 0x9F ? lead : 0)};
  const auto second = static_cast<unsigned char>(text[1]);
  if (lead == 0xC2 && second <= 0x9F) return {2, true, second};
  return {length, false, 0};
}

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const TextUnit unit = firstUnit(text);
    if (!unit.control) {
      out += text.substr(0, unit.length);
    } else if (unit.code < 0x20) {
      out += '^';
      // ESC is 0x1B, and 0x1B + 0x40 = 0x5B, which is "[".
      out += static_cast<char>(unit.code + 0x40);
    } else if (unit.code == 0x7F) {
      out += "^?";
    } else {
      out += "\\x";
      out += hexDigits[unit.code >> 4];
      out += hexDigits[unit.code & 0xF];
    }
    // The length is at least 1 for every unit, so the loop ends.
    text.remove_prefix(unit.length);
  }
  return out;
}

}  // namespace vorna
