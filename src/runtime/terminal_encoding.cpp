/*
 * Normalises a locale's codeset name, matches it against fixed lists to choose an encoding, and
 * converts Shift-JIS text accordingly.
 */
#include "runtime/terminal_encoding.h"

#include "runtime/shift_jis.h"

namespace vorna {

TerminalEncoding terminalEncodingFor(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    // Folding only ASCII letters by arithmetic keeps the result independent of the locale; euc-jp
    // becomes EUCJP.
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  // Names listed here must be upper case without - or _, since the whole normalised name is
  // compared.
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

}  // namespace vorna
