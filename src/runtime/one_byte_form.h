#pragma once
// The one-byte counterparts of two-byte Shift-JIS characters, as numerals
// read them: the full-width blank, digits, Latin letters and ASCII signs
// become ASCII; full-width katakana and Japanese punctuation become the
// one-byte katakana forms 0xA1..0xDF. The full-width comma and the closing
// quotation mark keep their two-byte form, so they never act as
// delimiters.

#include <cstdint>

namespace vorna {

// The one-byte form of the two-byte character lead, trail, or 0 when it has
// none. Any byte pair is accepted.
std::uint8_t oneByteForm(std::uint8_t lead, std::uint8_t trail);

}  // namespace vorna
