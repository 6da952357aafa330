/*
 * Builds the texts for abnormal ends as strings and leaves writing them to the caller. The
 * run-time report takes its message from the error code and its line from the LineNumberTable, and
 * the code's range decides which parts appear. Low-level faults go another way: an escaped
 * exception is mapped to a fault, whose number and English text form the report.
 */
#include "runtime/error_report.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {

namespace {

constexpr char crlf[] = "\r\n";

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

const char* faultText(LowLevelFault fault) {
  switch (fault) {
    case LowLevelFault::stackOverflow: return "stack overflow";
    case LowLevelFault::floatingPointNotLoaded: return "floating point not loaded";
    case LowLevelFault::integerDivideByZero: return "integer divide by 0";
    case LowLevelFault::noSpaceForArguments: return "not enough space for arguments";
    case LowLevelFault::noSpaceForEnvironment: return "not enough space for environment";
    case LowLevelFault::illegalNearPointer: return "illegal near pointer use";
    case LowLevelFault::illegalFarPointer: return "illegal far pointer use";
    case LowLevelFault::controlBreak: return "control-BREAK encountered";
    case LowLevelFault::unexpectedInterrupt: return "unexpected interrupt";
  }
  return "unexpected interrupt";
}

}  // namespace

std::string runtimeErrorReport(std::uint16_t errorCode, std::uint16_t failurePosition, const LineNumberTable& lines) {
  std::string report = crlf;
  report += errorMessage(errorCode);
  if (errorCode < 0x9800) {
    // From 0x9400 to 0x97FF this part is skipped, so "module=" follows the message on the same
    // line.
    if (errorCode < 0x9400) {
      report += crlf;
      report += "line=";
      // The lookup is strictly below the position: with entries at 10 and 20, a failure at 20
      // reports the line at 10.
      if (std::optional<std::uint16_t> line = lines.lineAt(failurePosition)) {
        report += std::to_string(*line);
        report += "  ";
      } else {
        report += "[No line number]  ";
      }
    }
    report += "module=";
    report += moduleName;
    report += " at address ";
    report += hex4(reportSegment);
    report += ':';
    report += hex4(failurePosition);
  }
  report += crlf;
  return report;
}

std::string breakMessage() { return "*Break*"; }

std::string pressAnyKeyText() { return sjis("何かキーを押してください"); }

std::string lowLevelFaultReport(LowLevelFault fault) {
  std::string report = crlf;
  report += "run-time error R" + std::to_string(static_cast<unsigned>(fault));
  report += crlf;
  report += "- ";
  report += faultText(fault);
  report += crlf;
  return report;
}

LowLevelFault lowLevelFaultOf(const std::exception_ptr& escaped) {
  try {
    // Rethrowing lets the handlers sort the exception by type. A null pointer must not be
    // rethrown, so it skips this and ends as R6015.
    if (escaped) std::rethrow_exception(escaped);
  } catch (const std::bad_alloc&) {
    return LowLevelFault::noSpaceForEnvironment;
  } catch (const std::length_error&) {
    return LowLevelFault::noSpaceForArguments;
  } catch (...) {
    return LowLevelFault::unexpectedInterrupt;
  }
  return LowLevelFault::unexpectedInterrupt;
}

}  // namespace vorna
