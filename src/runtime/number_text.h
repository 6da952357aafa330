#pragma once
// The one text form of a number, and the formatted field "#####".

#include <string>

#include "runtime/single.h"

namespace vorna {

// A sign character (blank, or "-" for a negative value), then the value to
// at most 7 significant digits in fixed or exponent ("E") form, with no "0"
// before the point and no trailing blank: 0.5 -> " .5", 12345678 ->
// " 1.234568E+07". The digits are the value's 16-digit decimal
// approximation rounded to 7, halves up.
std::string numberText(Single v);

// The same for a double: 16 digits (from the exact value, halves up), both
// limits of the fixed form at 16, and the exponent letter "D":
// 1e16 -> " 1D+16", 1e100 -> " 1D+100".
std::string numberText(Double v);

// The text of the field "#####": the value rounded to a whole number
// (halves away from zero), right-aligned in 5 columns; "%" and the whole
// text when it needs 6 to 9 columns; "%", sign, 4 significant digits
// (halves up), "E" and a two-digit exponent when it needs 10 or more:
// 123456 -> "%123456", 1234567890 -> "% 1235E+06". The "-" follows the
// value's sign, so a negative value that rounds to 0 shows "   -0".
std::string fieldText(Single v);

}  // namespace vorna
