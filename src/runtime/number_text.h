#pragma once
// The one text form of a number, and the formatted field "#####".

#include <string>

#include "runtime/single.h"

namespace vorna {

// A sign character (blank, or "-" for a negative value), then the value to
// at most 7 significant digits in fixed or exponent ("E") form, with no "0"
// before the point and no trailing blank: 0.5 -> " .5", 12345678 ->
// " 1.234568E+07".
std::string numberText(Single v);

// The same for a double: 16 digits and the exponent letter "D".
std::string numberText(Double v);

// The text of the field "#####": the value rounded to a whole number
// (halves away from zero), right-aligned in 5 columns; "%" and the whole
// text when it needs 6 to 9 columns; "%", sign, 4 significant digits, "E"
// and exponent when it needs 10 or more.
std::string fieldText(Single v);

}  // namespace vorna
