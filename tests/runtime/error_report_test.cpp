/*
 * Compares error texts with fixed strings, byte for byte. The report of a numbered or internal
 * error is built from its code, its position and a line table that turns the position into a line
 * number, while a low-level fault is turned into text from its enum value alone. The last test
 * checks which of those faults an exception ends up as. Expected texts in Japanese pass through
 * sjis first; the plain ASCII ones are compared directly.
 */
#include "runtime/error_report.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

struct ReportCase {
  const char* name;
  std::uint16_t code;
  // A line counts only if its table position is strictly below this one: with smallTable, 0x0010
  // finds none, 0x0011 gives 100, and 0x0021 gives 210, the greater of the two lines at 0x20.
  std::uint16_t position;
  std::string expected;  // UTF-8; compared after conversion to Shift-JIS
};

// Lines 100 at 0x10, 200 and 210 sharing 0x20 (210 holds the statements).
const LineNumberTable smallTable({{0x10, 100}, {0x20, 200}, {0x20, 210}});

TEST(RuntimeErrorReport, TextsByteForByte) {
  const std::vector<ReportCase> cases = {
      {"numbered error", 0x1006, 0x0021,
       "\r\n計算結果がオーバーフローしました(ERR=6)\r\nline=210  module=VORNA    at address 1F40:0021\r\n"},
      {"numbered error, upper-case hex", 0x100D, 0x00AB,
       "\r\n変数,式の型が一致しません(ERR=13)\r\nline=210  module=VORNA    at address 1F40:00AB\r\n"},
      {"internal error, no number", 0x9007, 0x0015,
       "\r\nスタック領域が足りません\r\nline=100  module=VORNA    at address 1F40:0015\r\n"},
      {"unknown code", 0x1001, 0x0011,
       "\r\n未定義のエラーが発生しました(ERR=?\?)\r\nline=100  module=VORNA    at address 1F40:0011\r\n"},
      {"no line below the position", 0x1005, 0x0010,
       "\r\n引数が許される範囲ではありません(ERR=5)\r\nline=[No line number]  module=VORNA    at address "
       "1F40:0010\r\n"},
      {"codes from 0x9400 have no line part", 0x9400, 0x0021,
       "\r\n未定義のエラーが発生しました(ERR=?\?)module=VORNA    at address 1F40:0021\r\n"},
      {"start-up failure", 0x9800, 0x0021, "\r\nMS-DOS 2.10 以降が必要です\r\n"},
      {"start-up failure, memory", 0x9802, 0x0000, "\r\nメモリが足りません\r\n"},
      {"end of input", 0x103E, 0x0030,
       "\r\nファイルの終わりに達しました(ERR=62)\r\nline=210  module=VORNA    at address 1F40:0030\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runtimeErrorReport(c.code, c.position, smallTable), sjis(c.expected)) << c.name;
  }
}

TEST(FixedTexts, BreakAndClosingPrompt) {
  EXPECT_EQ(breakMessage(), "*Break*");
  EXPECT_EQ(pressAnyKeyText(), sjis("何かキーを押してください"));
}

TEST(LowLevelFaultReport, CodesAndTexts) {
  struct Case {
    LowLevelFault fault;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {LowLevelFault::stackOverflow, "\r\nrun-time error R6000\r\n- stack overflow\r\n"},
      {LowLevelFault::floatingPointNotLoaded, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n"},
      {LowLevelFault::integerDivideByZero, "\r\nrun-time error R6003\r\n- integer divide by 0\r\n"},
      {LowLevelFault::noSpaceForArguments, "\r\nrun-time error R6008\r\n- not enough space for arguments\r\n"},
      {LowLevelFault::noSpaceForEnvironment, "\r\nrun-time error R6009\r\n- not enough space for environment\r\n"},
      {LowLevelFault::illegalNearPointer, "\r\nrun-time error R6012\r\n- illegal near pointer use\r\n"},
      {LowLevelFault::illegalFarPointer, "\r\nrun-time error R6013\r\n- illegal far pointer use\r\n"},
      {LowLevelFault::controlBreak, "\r\nrun-time error R6014\r\n- control-BREAK encountered\r\n"},
      {LowLevelFault::unexpectedInterrupt, "\r\nrun-time error R6015\r\n- unexpected interrupt\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(lowLevelFaultReport(c.fault), c.expected);
}

// Memory and length failures have faults of their own; a runtime_error, and even a thrown int that
// is no std::exception, must still map to a fault, unexpectedInterrupt.
TEST(LowLevelFaultReport, EscapedExceptionsMapToFaults) {
  EXPECT_EQ(lowLevelFaultOf(std::make_exception_ptr(std::bad_alloc())), LowLevelFault::noSpaceForEnvironment);
  EXPECT_EQ(lowLevelFaultOf(std::make_exception_ptr(std::length_error("x"))), LowLevelFault::noSpaceForArguments);
  EXPECT_EQ(lowLevelFaultOf(std::make_exception_ptr(std::runtime_error("x"))), LowLevelFault::unexpectedInterrupt);
  EXPECT_EQ(lowLevelFaultOf(std::make_exception_ptr(42)), LowLevelFault::unexpectedInterrupt);
}

}  // namespace
}  // namespace vorna
