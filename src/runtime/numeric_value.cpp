#include "runtime/numeric_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "runtime/one_byte_form.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {

namespace {

// A character of the text after folding: its one-byte form (letters in
// upper case), or noForm for a two-byte character without one.
constexpr int noForm = -1;

struct Character {
  int code;
  std::size_t end;  // byte offset just past the character
};

Character characterAt(std::string_view text, std::size_t pos) {
  const auto b = static_cast<std::uint8_t>(text[pos]);
  if (isLeadByte(b) && pos + 1 < text.size()) {
    const std::uint8_t form = oneByteForm(b, static_cast<std::uint8_t>(text[pos + 1]));
    int code = form == 0 ? noForm : form;
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    return {code, pos + 2};
  }
  int code = b;
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  return {code, pos + 1};
}

bool isDecimalDigit(int c) { return c >= '0' && c <= '9'; }

int digitValue(int c, int base) {
  int d = isDecimalDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : base;
  return d < base ? d : -1;
}

// Reads characters one by one from a position; `consumedEnd` marks the end
// of the last character taken as part of the numeral.
class Cursor {
 public:
  Cursor(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  Character peek() const { return characterAt(text_, pos_); }
  // Moves past a character that is not part of the numeral (a blank).
  void skip(const Character& c) { pos_ = c.end; }
  void take(const Character& c) {
    pos_ = c.end;
    consumedEnd_ = c.end;
  }
  std::size_t consumedEnd() const { return consumedEnd_; }

 private:
  std::string_view text_;
  std::size_t pos_;
  std::size_t consumedEnd_ = 0;
};

// The decimal numeral is looked for in at most this many characters, up to
// the first comma; blanks in them are passed over.
constexpr int decimalWindow = 255;

class DecimalWindow {
 public:
  explicit DecimalWindow(Cursor& cursor) : cursor_(cursor) {}

  // The next character that is not a blank, TAB, LF or CR; false at the
  // comma, the end of the text or the window's limit.
  bool peek(Character& out) {
    while (!cursor_.atEnd() && examined_ < decimalWindow) {
      Character c = cursor_.peek();
      if (c.code == ',') return false;
      if (c.code == ' ' || c.code == '\t' || c.code == '\n' || c.code == '\r') {
        cursor_.skip(c);
        ++examined_;
        continue;
      }
      out = c;
      return true;
    }
    return false;
  }
  bool peekIs(int a, int b, Character& out) { return peek(out) && (out.code == a || out.code == b); }
  void take(const Character& c) {
    cursor_.take(c);
    ++examined_;
  }

 private:
  Cursor& cursor_;
  int examined_ = 0;
};

// A double from a correctly rounded decimal conversion; error 6 beyond the
// double range, 0 below the normal range.
double decimalToDouble(const char* first, const char* last, int estimatedLeadExponent) {
  double value = 0.0;
  auto r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (estimatedLeadExponent > 0) raiseError(errorNumber::overflow);
    return 0.0;
  }
  if (!std::isfinite(value)) raiseError(errorNumber::overflow);
  if (!std::isnormal(value)) return 0.0;
  return value;
}

void checkTypeMark(int mark, double value, bool wholeWritten) {
  if (mark == '%') {
    if (!wholeWritten || value < -32768.0 || value > 32767.0) raiseError(errorNumber::typeMismatch);
  } else if (mark == '&') {
    if (!wholeWritten || value < -2147483648.0 || value > 2147483647.0) {
      raiseError(errorNumber::typeMismatch);
    }
  }
}

bool isTypeMark(int c) { return c == '%' || c == '&' || c == '!' || c == '#'; }

NumeralReading readDecimal(Cursor& cursor) {
  DecimalWindow window(cursor);
  Character c{};
  bool negative = false;
  if (window.peekIs('+', '-', c)) {
    negative = c.code == '-';
    window.take(c);
  }

  // The mantissa's digits with its point, then "e" and the exponent, for
  // the decimal conversion. 255 characters at most, plus the exponent.
  char buffer[decimalWindow + 16];
  int length = 0;
  int digits = 0;
  int integerDigits = 0;     // significant digits before the point
  int leadingFraction = 0;   // zeros after the point before the first significant digit
  bool significant = false;  // a non-zero digit has been seen
  bool point = false;
  while (window.peek(c)) {
    if (isDecimalDigit(c.code)) {
      if (c.code != '0') significant = true;
      if (!point && significant) ++integerDigits;
      if (point && !significant) ++leadingFraction;
      buffer[length++] = static_cast<char>(c.code);
      ++digits;
    } else if (c.code == '.' && !point) {
      buffer[length++] = '.';
      point = true;
    } else {
      break;
    }
    window.take(c);
  }
  if (digits == 0) return {0.0, 0, false};

  bool exponentLetter = false;
  int exponentDigits = 0;
  int exponent = 0;
  if (window.peekIs('E', 'D', c)) {
    window.take(c);
    exponentLetter = true;
    bool exponentNegative = false;
    if (window.peekIs('+', '-', c)) {
      exponentNegative = c.code == '-';
      window.take(c);
    }
    while (window.peek(c) && isDecimalDigit(c.code)) {
      // Saturates far beyond any exponent that leaves a finite non-zero
      // double, whatever the mantissa.
      if (exponent < 100000) exponent = exponent * 10 + (c.code - '0');
      ++exponentDigits;
      window.take(c);
    }
    if (exponentNegative) exponent = -exponent;
  }

  double value = 0.0;
  if (significant && !(exponentLetter && exponentDigits == 0)) {
    buffer[length] = 'e';
    const char* last = std::to_chars(buffer + length + 1, buffer + sizeof buffer, exponent).ptr;
    const int lead = integerDigits > 0 ? integerDigits - 1 : -(leadingFraction + 1);
    value = decimalToDouble(buffer, last, lead + exponent);
    if (negative && value != 0.0) value = -value;
  }

  if (window.peek(c) && isTypeMark(c.code)) {
    checkTypeMark(c.code, value, !point && !exponentLetter);
    window.take(c);
  }
  return {value, cursor.consumedEnd(), true};
}

// Reads `count` digits of the base for &J and &K; error 2 when one is
// missing.
int fixedDigits(Cursor& cursor, int count, int base) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (cursor.atEnd()) raiseError(errorNumber::syntax);
    Character c = cursor.peek();
    int d = digitValue(c.code, base);
    if (d < 0) raiseError(errorNumber::syntax);
    value = value * base + d;
    cursor.take(c);
  }
  return value;
}

double readCharacterCode(Cursor& cursor, int letter) {
  if (letter == 'J') {
    const int code = fixedDigits(cursor, 4, 16);
    const int first = code >> 8;
    const int second = code & 0xFF;
    if (first < 0x21 || first > 0x7E || second < 0x21 || second > 0x7E) raiseError(errorNumber::syntax);
    return 256 + (first - 0x21) * 94 + (second - 0x21);
  }
  const int code = fixedDigits(cursor, 4, 10);
  const int row = code / 100;
  const int cell = code % 100;
  if (row < 1 || row > 94 || cell < 1 || cell > 94) raiseError(errorNumber::syntax);
  return 256 + (row - 1) * 94 + (cell - 1);
}

NumeralReading readBased(Cursor& cursor, const Character& ampersand) {
  cursor.take(ampersand);
  int base = 8;
  double value = 0.0;
  Character c{};
  const bool more = !cursor.atEnd();
  if (more) c = cursor.peek();
  if (more && (c.code == 'J' || c.code == 'K')) {
    cursor.take(c);
    value = readCharacterCode(cursor, c.code);
  } else {
    if (more && (c.code == 'H' || c.code == 'O')) {
      base = c.code == 'H' ? 16 : 8;
      cursor.take(c);
    }
    std::uint32_t whole = 0;
    while (!cursor.atEnd()) {
      c = cursor.peek();
      const int d = digitValue(c.code, base);
      if (d < 0) break;
      whole = whole * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
      if (whole > 0xFFFF) raiseError(errorNumber::overflow);
      cursor.take(c);
    }
    // Sixteen bits read as a signed number.
    value = whole >= 0x8000 ? static_cast<double>(whole) - 65536.0 : static_cast<double>(whole);
  }
  if (!cursor.atEnd()) {
    c = cursor.peek();
    if (isTypeMark(c.code)) {
      checkTypeMark(c.code, value, true);
      cursor.take(c);
    }
  }
  return {value, cursor.consumedEnd(), true};
}

}  // namespace

NumeralReading readNumeral(std::string_view text) {
  Cursor cursor(text, 0);
  while (!cursor.atEnd()) {
    Character c = cursor.peek();
    if (c.code == ' ' || c.code == '\t' || c.code == '\n') {
      cursor.skip(c);
      continue;
    }
    if (c.code == '&') return readBased(cursor, c);
    return readDecimal(cursor);
  }
  return {0.0, 0, false};
}

double numericValue(std::string_view text) { return readNumeral(text).value; }

}  // namespace vorna
