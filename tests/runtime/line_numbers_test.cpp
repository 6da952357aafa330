#include "runtime/line_numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorna {
namespace {

struct LookupCase {
  std::uint16_t position;
  std::optional<std::uint16_t> line;
};

// A table that is not sorted by position, with a shared position, a
// statement-less line after its group's last line in the scan, and a
// terminating zero entry followed by an entry that must be ignored.
TEST(LineLookup, GreatestPositionStrictlyBelowThenGreatestLine) {
  const LineNumberTable table(
      {{0x30, 300}, {0x10, 100}, {0x20, 210}, {0x20, 200}, {0x20, 205}, {0x40, 400}, {0, 0}, {0x15, 999}});
  // clang-format off
  const std::vector<LookupCase> cases = {
      {0x00, std::nullopt}, {0x10, std::nullopt}, {0x11, 100}, {0x16, 100}, {0x20, 100},
      {0x21, 210},          {0x2F, 210},          {0x30, 210}, {0x31, 300}, {0x41, 400},
      {0xFFFF, 400},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(table.lineAt(c.position), c.line) << "position 0x" << std::hex << c.position;
  }
  EXPECT_EQ(table.positionOf(205), 0x20);
  EXPECT_EQ(table.positionOf(999), std::nullopt) << "entries after the zero entry are not part of the table";
}

}  // namespace
}  // namespace vorna
