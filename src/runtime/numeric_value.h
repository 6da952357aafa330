#pragma once
// The numeric value of a text, by the reading rules of the program's
// numerals: full-width and katakana two-byte characters folded to their
// one-byte forms, letters case-folded, blanks ignored inside a decimal
// numeral, &H / &O / & / &J / &K forms, exponent letters E and D, and the
// type marks % & ! #.

#include <cstddef>
#include <string_view>

namespace vorna {

// The value of the Shift-JIS text. Raises error 2 (bad &J / &K), 6 (beyond
// the double range, or an &H / &O numeral needing more than 16 bits) and
// 13 (a % or & type mark the numeral does not meet; & accepts whole
// numbers in the 32-bit signed range). Characters after the numeral are
// ignored. A result too small to be a normal double is 0.
double numericValue(std::string_view text);

// How much of the text the numeral reads, for the line input's number
// items. numericValue(text) equals readNumeral(text).value, and the two
// raise the same errors.
//
// consumed counts bytes from the start of the text up to and including the
// last character that belongs to the numeral, its type mark included.
// Leading blanks and blanks (TAB, LF, CR) between the numeral's characters
// are inside that span and count; blanks after the numeral's last character
// do not. So "12  " consumes 2, "1 2" 3, "  12abc" 4 and "5%" 2. An exponent
// letter and its sign count even without digits ("5E+" consumes 3).
//
// hasNumeral is false when the text does not start (after blanks) with a
// numeral: no digit before any exponent letter in a decimal numeral, as in
// "", "abc", "+" or "."; then value is 0 and consumed is 0. Every "&" form
// is a numeral, even one without digits ("&" consumes 1, "&H" 2).
struct NumeralReading {
  double value;
  std::size_t consumed;
  bool hasNumeral;
};
NumeralReading readNumeral(std::string_view text);

}  // namespace vorna
