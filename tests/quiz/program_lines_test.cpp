/*
 * Checks the table that ties the quiz's line numbers to 16-bit positions, and the error report
 * that names a line with its help. The lookup from line to position wants an exact number, while
 * the way back gives the last line whose position lies strictly below the one asked for. That is
 * why the tests look up a position plus one to land inside a line. Lines that share a position
 * cannot be told apart on the way back, so they are checked apart from the rest.
 */
#include "quiz/program_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/break_keys.h"
#include "runtime/error_report.h"
#include "runtime/program.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

// The quiz's lines, in program order, as the program listing numbers them.
const std::vector<int> quizLineNumbers = {
    10,  15,  20,  22,  30,  33,  35,  36,  37,  38,  39,  40,  42,  45,  46,  50,  60,  65,  70,
    80,  85,  90,  100, 105, 110, 120, 122, 125, 130, 135, 137, 140, 150, 160, 170, 180, 190, 200,
    205, 340, 350, 360, 362, 364, 366, 368, 370, 380, 390, 400, 410, 420, 430, 440, 450, 460, 470,
    480, 490, 500, 510, 520, 530, 540, 545, 547, 550, 560, 570, 580, 590, 600, 610, 620, 630, 640,
    650, 660, 670, 672, 673, 674, 675, 676, 677, 678, 679, 680, 690, 700, 710, 720, 730, 740, 750};

// Lines without statements of their own share the position of the last
// line of their group.
const std::vector<std::vector<int>> sharedGroups = {{122, 125, 130}, {140, 150},      {160, 170},
                                                    {368, 370},      {430, 440, 450}, {470, 480}};

TEST(QuizLineTable, HoldsEveryLineInProgramOrder) {
  const auto entries = quizProgramLines().entries();
  // Fatal, because the loop indexes the expected numbers by the table's size and would read past
  // their end if the table were longer.
  ASSERT_EQ(entries.size(), quizLineNumbers.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].line, quizLineNumbers[i]) << "entry " << i;
    EXPECT_NE(entries[i].position, 0) << "a position of 0 would end the table at line " << entries[i].line;
  }
}

TEST(QuizLineTable, PositionsRiseExceptWithinSharedGroups) {
  const auto entries = quizProgramLines().entries();
  auto inSameGroup = [](int a, int b) {
    return std::any_of(sharedGroups.begin(), sharedGroups.end(), [&](const std::vector<int>& g) {
      return std::find(g.begin(), g.end(), a) != g.end() && std::find(g.begin(), g.end(), b) != g.end();
    });
  };
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (inSameGroup(entries[i - 1].line, entries[i].line)) {
      EXPECT_EQ(entries[i].position, entries[i - 1].position) << entries[i - 1].line << " and " << entries[i].line;
    } else {
      EXPECT_GT(entries[i].position, entries[i - 1].position) << entries[i - 1].line << " then " << entries[i].line;
    }
  }
}

TEST(QuizLineTable, SharedPositionGivesTheGroupsLastLine) {
  const LineNumberTable& table = quizProgramLines();
  for (const auto& group : sharedGroups) {
    for (int line : group) {
      auto position = table.positionOf(line);
      ASSERT_TRUE(position.has_value()) << line;
      // A statement of the group's line lies just after its position.
      EXPECT_EQ(table.lineAt(static_cast<std::uint16_t>(*position + 1)), group.back()) << "line " << line;
    }
  }
}

TEST(QuizLineTable, EveryLineWithStatementsIsFoundAgain) {
  const LineNumberTable& table = quizProgramLines();
  for (int line : quizLineNumbers) {
    bool shares = false;
    // Marks every group member but the last: 122 and 125 are skipped, while 130 is looked up like
    // an ordinary line.
    for (const auto& g : sharedGroups) shares = shares || (line != g.back() && std::count(g.begin(), g.end(), line));
    if (shares) continue;
    auto position = table.positionOf(line);
    ASSERT_TRUE(position.has_value()) << line;
    EXPECT_EQ(table.lineAt(static_cast<std::uint16_t>(*position + 1)), line);
  }
}

TEST(QuizLineTable, NoLineBelowTheFirstStatement) {
  const LineNumberTable& table = quizProgramLines();
  auto first = table.positionOf(10);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(table.lineAt(0), std::nullopt);
  // Strictly below: the first line's own position is not yet inside it.
  EXPECT_EQ(table.lineAt(*first), std::nullopt);
  EXPECT_EQ(table.positionOf(11), std::nullopt);
  EXPECT_EQ(table.positionOf(0), std::nullopt);
}

TEST(RuntimeErrorReport, QuestionCountConversionNamesLine85) {
  BreakKeys keys;
  Program program(keys, quizProgramLines());
  program.line(85);
  // The report gets a position, not a line number, so "line=85" must come out of the table.
  std::string report = runtimeErrorReport(0x1006, program.failurePosition(), program.lines());
  std::string prefix = sjis("\r\n計算結果がオーバーフローしました(ERR=6)\r\nline=85  module=VORNA    at address 1F40:");
  // Fatal, since taking the rest of a report shorter than the prefix would throw.
  ASSERT_EQ(report.substr(0, prefix.size()), prefix);
  // Then the offset in four upper-case hex digits and the closing line break.
  std::string rest = report.substr(prefix.size());
  ASSERT_EQ(rest.size(), 6u) << rest;
  EXPECT_EQ(rest.substr(4), "\r\n");
  EXPECT_EQ(std::stoul(rest.substr(0, 4), nullptr, 16), program.failurePosition());
  // The base 16 conversion accepts either case, so lower-case digits need a check of their own.
  EXPECT_EQ(rest.find_first_of("abcdef"), std::string::npos);
}

}  // namespace
}  // namespace vorna
