#include "runtime/line_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
const std::vector<std::vector<int>> sharedGroups = {
    {122, 125, 130}, {140, 150}, {160, 170}, {368, 370}, {430, 440, 450}, {470, 480}};

TEST(QuizLineTable, HoldsEveryLineInProgramOrder) {
  const auto entries = LineNumberTable::quiz().entries();
  ASSERT_EQ(entries.size(), quizLineNumbers.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].line, quizLineNumbers[i]) << "entry " << i;
    EXPECT_NE(entries[i].position, 0) << "a position of 0 would end the table at line " << entries[i].line;
  }
}

TEST(QuizLineTable, PositionsRiseExceptWithinSharedGroups) {
  const auto entries = LineNumberTable::quiz().entries();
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
  const LineNumberTable& table = LineNumberTable::quiz();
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
  const LineNumberTable& table = LineNumberTable::quiz();
  for (int line : quizLineNumbers) {
    bool shares = false;
    for (const auto& g : sharedGroups) shares = shares || (line != g.back() && std::count(g.begin(), g.end(), line));
    if (shares) continue;
    auto position = table.positionOf(line);
    ASSERT_TRUE(position.has_value()) << line;
    EXPECT_EQ(table.lineAt(static_cast<std::uint16_t>(*position + 1)), line);
  }
}

TEST(QuizLineTable, NoLineBelowTheFirstStatement) {
  const LineNumberTable& table = LineNumberTable::quiz();
  auto first = table.positionOf(10);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(table.lineAt(0), std::nullopt);
  // Strictly below: the first line's own position is not yet inside it.
  EXPECT_EQ(table.lineAt(*first), std::nullopt);
  EXPECT_EQ(table.positionOf(11), std::nullopt);
  EXPECT_EQ(table.positionOf(0), std::nullopt);
}

struct LookupCase {
  std::uint16_t position;
  std::optional<std::uint16_t> line;
};

// A table that is not sorted by position, with a shared position, a
// statement-less line after its group's last line in the scan, and a
// terminating zero entry followed by an entry that must be ignored.
TEST(LineLookup, GreatestPositionStrictlyBelowThenGreatestLine) {
  const LineNumberTable table({{0x30, 300}, {0x10, 100}, {0x20, 210}, {0x20, 200}, {0x20, 205}, {0x40, 400},
                               {0, 0}, {0x15, 999}});
  const std::vector<LookupCase> cases = {
      {0x00, std::nullopt}, {0x10, std::nullopt}, {0x11, 100}, {0x16, 100}, {0x20, 100},
      {0x21, 210},          {0x2F, 210},          {0x30, 210}, {0x31, 300}, {0x41, 400},
      {0xFFFF, 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.lineAt(c.position), c.line) << "position 0x" << std::hex << c.position;
  }
  EXPECT_EQ(table.positionOf(205), 0x20);
  EXPECT_EQ(table.positionOf(999), std::nullopt) << "entries after the zero entry are not part of the table";
}

}  // namespace
}  // namespace vorna
