/*
 * Picks an encoding from a locale's codeset name and converts texts to it. Shift-JIS is the hub:
 * the program's texts start in it, and UTF-8 text bound for another encoding is first brought to
 * it, then on to EUC-JP if wanted. The functions share no state, so the caller passes the encoding
 * along.
 */
#include "runtime/terminal_encoding.h"

#include "runtime/shift_jis.h"

namespace vorna {

TerminalEncoding terminalEncodingFor(std::string_view codeset) {
  std::string name;
  // Separators go and small letters become capitals, so "euc-jp" and "eucJP" both compare as
  // EUCJP.
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  for (std::string_view euc : {"EUCJP", "EUCJPMS", "UJIS", "EUCJISX0213"}) {
    if (name == euc) return TerminalEncoding::eucJp;
  }
  for (std::string_view sjis : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI", "SHIFTJISX0213"}) {
    if (name == sjis) return TerminalEncoding::shiftJis;
  }
  return TerminalEncoding::utf8;
}

std::string toTerminalText(std::string_view shiftJis, TerminalEncoding encoding) {
  switch (encoding) {
    case TerminalEncoding::eucJp: return toEucJp(shiftJis);
    case TerminalEncoding::shiftJis: return std::string(shiftJis);
    case TerminalEncoding::utf8: break;
  }
  return toUtf8(shiftJis);
}

std::string utf8ToTerminalText(std::string_view utf8, TerminalEncoding encoding) {
  if (encoding == TerminalEncoding::utf8) return std::string(utf8);
  std::string shiftJis;
  shiftJis.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      shiftJis.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // C0 and C1 could only begin overlong pairs, and F5 upwards would pass 10FFFF; these and stray
    // continuation bytes get length 0.
    const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    // The mask keeps the lead's payload bits: E3 has length 3, 0x7F >> 3 is 0x0F, leaving 3.
    char32_t cp = length == 0 ? 0 : lead & (0x7F >> length);
    bool valid = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are no characters either.
    if (valid && ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) valid = false;
    const std::string bytes = valid ? sjisFromCodePoint(cp) : std::string();
    shiftJis += bytes.empty() ? "?" : bytes;
    // After a bad sequence only one byte is skipped, so a good character right behind a broken
    // lead is still decoded.
    i += valid ? length : 1;
  }
  return encoding == TerminalEncoding::eucJp ? toEucJp(shiftJis) : shiftJis;
}

}  // namespace vorna
