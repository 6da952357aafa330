#pragma once
// Conversion between the program's Shift-JIS byte strings and UTF-8.
//
// Every text the program keeps, prints or reads is Shift-JIS (code page 932).
// Literals in the source are written in UTF-8 and converted once with
// sjis(); the terminal adapters convert back with toUtf8().

#include <cstdint>
#include <string>
#include <string_view>

namespace vorna {

// True for a byte that begins a two-byte Shift-JIS character
// (0x81..0x9F, 0xE0..0xFC).
constexpr bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// UTF-8 to Shift-JIS. Characters without a Shift-JIS form are dropped.
std::string sjis(std::string_view utf8);

// Shift-JIS to UTF-8. A byte sequence without a Unicode form becomes U+FFFD.
std::string toUtf8(std::string_view shiftJis);

// Shift-JIS to EUC-JP (in code page 932's pairing of the two). A character
// without an EUC-JP form becomes the geta mark, two columns wide as the
// character was.
std::string toEucJp(std::string_view shiftJis);

// EUC-JP to Shift-JIS. Characters without a Shift-JIS form are dropped.
std::string sjisFromEucJp(std::string_view eucJp);

// One Unicode scalar value to its Shift-JIS bytes (one or two), or the
// empty string when it has none.
std::string sjisFromCodePoint(char32_t codePoint);

}  // namespace vorna
