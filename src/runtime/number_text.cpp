#include "runtime/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/gcc_false_warnings.h"

namespace vorna {

namespace {

// A positive value as decimal digits d1 d2 ... dn (d1 not 0, no trailing
// zeros) and the power of ten of d1: value = d1.d2...dn x 10^leadExponent.
struct DecimalDigits {
  char digits[24];
  int count = 0;
  int leadExponent = 0;
};

// Splits the output of to_chars(scientific) - "d.ddde+XX" or "de+XX" - into
// its digits and exponent.
DecimalDigits splitScientific(const char* first, const char* last) {
  DecimalDigits d;
  const char* p = first;
  for (; p != last && *p != 'e'; ++p) {
    if (*p != '.' && d.count < static_cast<int>(sizeof d.digits)) d.digits[d.count++] = *p;
  }
  if (p != last) {
    ++p;  // 'e'
    bool negative = *p == '-';
    ++p;  // the sign is always written
    int exponent = 0;
    std::from_chars(p, last, exponent);
    d.leadExponent = negative ? -exponent : exponent;
  }
  return d;
}

// Keeps the first `keep` digits, rounding the rest half up; a carry out of
// the first digit moves the exponent.
void roundHalfUp(DecimalDigits& d, int keep) {
  if (d.count <= keep) return;
  bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i >= 0) {
    ++d.digits[i];
  } else {
    d.digits[0] = '1';
    d.count = 1;
    ++d.leadExponent;
  }
}

void dropTrailingZeros(DecimalDigits& d) {
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
}

// The 16-digit decimal approximation of a positive finite value, correctly
// rounded.
DecimalDigits approximate16(double magnitude) {
  char buffer[40];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 15);
  return splitScientific(buffer, r.ptr);
}

// A positive finite double to 16 significant digits, halves rounded up.
// to_chars rounds ties to even; a tie can only be seen in the exact
// expansion, which is fetched only when the 17th digit is a 5.
DecimalDigits exact16HalfUp(double magnitude) {
  char buffer[40];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 16);
  DecimalDigits seventeen = splitScientific(buffer, r.ptr);
  if (seventeen.count == 17 && seventeen.digits[16] == '5') {
    // Every double's exact expansion has fewer than 770 significant digits.
    char exact[800];
    auto e = std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 780);
    std::string_view tail(exact + 18, static_cast<std::size_t>(std::find(exact, e.ptr, 'e') - (exact + 18)));
    if (tail.find_first_not_of('0') == std::string_view::npos) {
      roundHalfUp(seventeen, 16);
      return seventeen;
    }
  }
  return approximate16(magnitude);
}

void appendExponent(std::string& out, char letter, int exponent, int minDigits) {
  out += letter;
  out += exponent < 0 ? '-' : '+';
  char text[16];
  int n = std::snprintf(text, sizeof text, "%0*d", minDigits, std::abs(exponent));
  out.append(text, static_cast<std::size_t>(n));
}

// Fixed notation while the digits fit in `limit` places, exponent notation
// otherwise.
void appendDigits(std::string& out, const DecimalDigits& d, int limit, char letter) {
  const int n = d.count;
  const int e = d.leadExponent - (n - 1);  // value = digits as a whole number x 10^e
  const std::string_view digits(d.digits, static_cast<std::size_t>(n));
  if (std::abs(e) <= limit && n + e <= limit) {
    if (e >= 0) {
      out += digits;
      out.append(static_cast<std::size_t>(e), '0');
    } else if (e > -n) {
      out += digits.substr(0, static_cast<std::size_t>(n + e));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(n + e));
    } else {
      out += '.';
      out.append(static_cast<std::size_t>(-(n + e)), '0');
      out += digits;
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  appendExponent(out, letter, d.leadExponent, 2);
}

}  // namespace

std::string numberText(Single v) {
  const float f = v.value();
  std::string out(1, f < 0 ? '-' : ' ');
  const double magnitude = std::fabs(v.widened());
  if (magnitude == 0.0 || !std::isfinite(magnitude)) {
    out += '0';
    return out;
  }
  DecimalDigits d = approximate16(magnitude);
  roundHalfUp(d, 7);
  dropTrailingZeros(d);
  appendDigits(out, d, 7, 'E');
  return out;
}

std::string numberText(Double v) {
  const double x = v.value();
  std::string out(1, x < 0 ? '-' : ' ');
  const double magnitude = std::fabs(x);
  if (magnitude == 0.0 || !std::isfinite(magnitude)) {
    out += '0';
    return out;
  }
  DecimalDigits d = exact16HalfUp(magnitude);
  dropTrailingZeros(d);
  appendDigits(out, d, 16, 'D');
  return out;
}

// GCC 12 falsely reports -Wrestrict for the "%" assignments at -O3.
VORNA_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
std::string fieldText(Single v) {
  constexpr std::size_t width = 5;
  const bool negative = v.value() < 0;
  // Halves away from zero, from the exact value; a single widens exactly.
  const double whole = std::fabs(std::round(v.widened()));
  // Exact integer digits: a single is below 2^128, at most 39 digits.
  char digits[64];
  std::size_t count = 1;
  digits[0] = '0';
  if (std::isfinite(whole)) {
    auto r = std::to_chars(digits, digits + sizeof digits, whole, std::chars_format::fixed, 0);
    count = static_cast<std::size_t>(r.ptr - digits);
  }
  const std::size_t needed = count + (negative ? 1 : 0);
  std::string out;
  if (needed <= width) {
    out.assign(width - needed, ' ');
    if (negative) out += '-';
    out.append(digits, count);
  } else if (needed <= 9) {
    out = "%";
    if (negative) out += '-';
    out.append(digits, count);
  } else {
    DecimalDigits d;
    for (std::size_t i = 0; i < count && i < sizeof d.digits; ++i) d.digits[d.count++] = digits[i];
    d.leadExponent = static_cast<int>(count) - 1;
    roundHalfUp(d, 4);
    out = "%";
    out += negative ? '-' : ' ';
    out.append(d.digits, 4);
    // The exponent belongs to the four digits read as a whole number.
    appendExponent(out, 'E', d.leadExponent - 3, 2);
  }
  return out;
}
VORNA_GCC_FALSE_WARNING_END

}  // namespace vorna
