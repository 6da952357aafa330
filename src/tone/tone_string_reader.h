#pragma once
// Reading a tone string character by character: blanks and tabs skipped
// before every character, letters folded to upper case, the numbers of the
// commands, and the stack of strings that "X" plays from inside a string.
//
// A variable reference, after "X" or "=", is three raw bytes: a type code
// below 9 (3 for a string variable), then the variable's 16-bit address,
// low byte first. Blanks and tabs before the type code are skipped (no type
// code is a blank or a tab); the address bytes are taken as they stand.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorna {

class ToneVariables;

inline constexpr std::uint8_t stringTypeCode = 3;
inline constexpr std::uint8_t typeCodeLimit = 9;  // type codes are below this

class ToneStringReader {
 public:
  static constexpr std::size_t maxDepth = 6;  // read positions, the outer string included
  static constexpr int end = -1;              // what peek() gives at the end of a string

  struct Position {
    std::size_t depth = 0;  // 0 is the outer string
    std::size_t offset = 0;
  };

  // Starts reading the outer string. The text must outlive the reading.
  void start(std::string_view text);

  // Moves to the next command: skips blanks and returns to the calling
  // string wherever a nested string has ended. False when the outer string
  // is finished.
  bool nextCommand();

  // The next character after any blanks and tabs, a..z folded to A..Z, or
  // `end` at the end of the current string. Does not consume it.
  int peek();
  // Consumes the character that peek() gave.
  void take();
  // peek() then take(); error 5 at the end of the string.
  int takeRequired();

  Position position() const { return {depth_, offsets_[depth_]}; }
  void setPosition(Position at);

  // A command's number: signs ("+" skipped, "-" negating), then at most four
  // digits (a fifth only as the string's last character) or "=" and a
  // numeric variable reference, then an optional ";". Raises error 5 when the
  // number is missing or malformed, 13 when "=" names a non-numeric variable,
  // 6 when its value, rounded to the nearest whole number (ties to even), is
  // beyond 16 bits.
  // The value is not range-checked (it may be negative).
  long readNumber(const ToneVariables* variables);

  // Plain digits with the four-digit rule, as a note's length is written;
  // call only when peek() is a digit.
  long readDigits();

  // After "X": reads the reference and continues inside the string it names.
  // Raises 5 (malformed reference), 13 (not a string variable), 7 (a
  // seventh read position).
  void enterVariable(const ToneVariables* variables);

  // Consumes a ";" if one follows.
  void skipSemicolon();

  static bool isDigit(int c) { return c >= '0' && c <= '9'; }
  static bool isLetter(int c) { return c >= 'A' && c <= 'Z'; }

 private:
  struct Reference {
    std::uint8_t typeCode;
    std::uint16_t address;
  };
  Reference readReference();
  void skipBlanks();
  std::string_view current() const { return views_[depth_]; }

  std::array<std::string_view, maxDepth> views_{};
  std::array<std::size_t, maxDepth> offsets_{};
  std::array<std::string, maxDepth> held_{};  // the strings that "X" entered
  std::size_t depth_ = 0;
};

}  // namespace vorna
