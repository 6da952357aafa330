#pragma once
// The texts the program writes when it ends other than normally: the
// run-time error report, the break message, the closing prompt and the
// low-level "run-time error R6xxx" form. All Shift-JIS except the last,
// which is plain ASCII.

#include <cstdint>
#include <exception>
#include <string>

#include "runtime/line_numbers.h"

namespace vorna {

// The module name every error report shows: 8 characters.
inline constexpr char moduleName[] = "VORNA   ";
// The segment half of the address in a report; the offset half is the
// failure position.
inline constexpr std::uint16_t reportSegment = 0x1F40;

// The report of errorCode for a failure at `failurePosition`:
//   CR LF, the message;
//   codes below 0x9400: CR LF, "line=" and the line number and two blanks,
//     or "[No line number]  " when no line lies below the position;
//   codes below 0x9800: "module=", the module name, " at address ",
//     segment and offset as 4 upper-case hex digits each, joined by ":";
//   CR LF.
// Start-up failures (group 0x98) are CR LF, the message, CR LF.
std::string runtimeErrorReport(std::uint16_t errorCode, std::uint16_t failurePosition, const LineNumberTable& lines);

// "*Break*", written at the cursor with no line break before it.
std::string breakMessage();

// The closing prompt's text, without the line breaks around it.
std::string pressAnyKeyText();

// Failures below everything the report covers. The value is the code's
// number (R6000 ...).
enum class LowLevelFault : std::uint16_t {
  stackOverflow = 6000,
  floatingPointNotLoaded = 6002,
  integerDivideByZero = 6003,
  noSpaceForArguments = 6008,
  noSpaceForEnvironment = 6009,
  illegalNearPointer = 6012,
  illegalFarPointer = 6013,
  controlBreak = 6014,
  unexpectedInterrupt = 6015,
};

// CR LF, "run-time error R6xxx", CR LF, "- " and the English text, CR LF.
// The program then exits with status 255, without the closing prompt.
std::string lowLevelFaultReport(LowLevelFault fault);

// Which low-level fault an exception that escaped everything else stands
// for: std::bad_alloc (the heap is exhausted) -> R6009, "not enough space
// for environment"; std::length_error (a request larger than any space)
// -> R6008, "not enough space for arguments"; anything else (an exception
// nothing expected) -> R6015, "unexpected interrupt".
LowLevelFault lowLevelFaultOf(const std::exception_ptr& escaped);

}  // namespace vorna
