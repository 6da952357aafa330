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
// the double range) and 13 (a % or & type mark the numeral does not meet).
// Characters after the numeral are ignored.
double numericValue(std::string_view text);

// How much of the text the numeral reads, for the line input's number
// items: the value together with the number of bytes the numeral (with its
// leading blanks and any type mark) consumed. numericValue(text) equals
// readNumeral(text).value.
struct NumeralReading {
  double value;
  std::size_t consumed;  // bytes of text read, leading blanks included
  bool hasNumeral;       // a numeral was found (false: value 0, nothing read)
};
NumeralReading readNumeral(std::string_view text);

}  // namespace vorna
