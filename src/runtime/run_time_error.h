#pragma once
// Run-time errors: every failing operation throws a RuntimeError carrying its
// error code. Only the line input catches them (to ask again); everything
// else lets them reach the program's end sequence, which reports them.

#include <cstdint>
#include <exception>
#include <string>

namespace vorna {

// errorCode: the high byte is the message group, the low byte the index.
namespace errorGroup {
inline constexpr std::uint16_t numbered = 0x1000;  // index = error number
inline constexpr std::uint16_t text = 0x8000;      // fixed texts (0x800D: break)
inline constexpr std::uint16_t internal = 0x9000;  // reported without a number
inline constexpr std::uint16_t startup = 0x9800;   // start-up failures
}  // namespace errorGroup

// The numbered errors the program raises.
namespace errorNumber {
inline constexpr int syntax = 2;         // a bad &J or &K numeral
inline constexpr int argumentRange = 5;  // a value outside an operation's range
inline constexpr int overflow = 6;       // a number too large for its format
inline constexpr int outOfMemory = 7;    // not enough memory (tone-string nesting)
inline constexpr int subscript = 9;      // a table index outside the table
inline constexpr int divisionByZero = 11;
inline constexpr int typeMismatch = 13;  // a type mark the numeral does not meet
inline constexpr int stringSpace = 14;
inline constexpr int endOfFile = 62;  // redirected input ended in a line input
}  // namespace errorNumber

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(std::uint16_t errorCode) noexcept : errorCode_(errorCode) {}

  std::uint16_t errorCode() const noexcept { return errorCode_; }
  // The error number of a numbered error (group 0x10), otherwise 0.
  int number() const noexcept { return (errorCode_ & 0xFF00) == errorGroup::numbered ? (errorCode_ & 0xFF) : 0; }
  const char* what() const noexcept override { return "vorna run-time error"; }

 private:
  std::uint16_t errorCode_;
};

// Throws the numbered run-time error n (error code 0x1000 | n).
[[noreturn]] void raiseError(int number);

// The Shift-JIS message of an error code, as the report shows it: numbered
// errors end in "(ERR=n)"; a code without a message gives the text for an
// undefined error ending in "(ERR=??)".
std::string errorMessage(std::uint16_t errorCode);

}  // namespace vorna
