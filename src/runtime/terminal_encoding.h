#pragma once
// The character encoding of the terminal, as the locale names it: the
// program's Shift-JIS texts go to the screen, the reports and the keyboard
// in it.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorna {

enum class TerminalEncoding : std::uint8_t {
  utf8,      // the default, whatever the codeset when it is none of the two below
  eucJp,     // EUC-JP (ja_JP.eucJP)
  shiftJis,  // Shift_JIS or code page 932 (ja_JP.SJIS): the program's own bytes
};

// The encoding for a locale's codeset (nl_langinfo(CODESET) of LC_CTYPE):
// EUC-JP and Shift_JIS/CP932 by any of their usual names, in any case and
// with or without "-" and "_"; everything else, C and POSIX's ASCII
// included, UTF-8 (a UTF-8 terminal under LANG=C is common).
TerminalEncoding terminalEncodingFor(std::string_view codeset);

// A Shift-JIS text in the terminal's encoding.
std::string toTerminalText(std::string_view shiftJis, TerminalEncoding encoding);

// A UTF-8 text (the reports' and messages' own) in the terminal's encoding:
// as it is for UTF-8; else each character in its Shift_JIS or EUC-JP form,
// and "?" for one that has none there or for a byte that is no UTF-8.
std::string utf8ToTerminalText(std::string_view utf8, TerminalEncoding encoding);

}  // namespace vorna
