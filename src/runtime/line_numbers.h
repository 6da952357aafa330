#pragma once
// The LineNumberTable: one entry per program line, the position at which the
// line's statements begin and the line number, in the order the lines were
// met. Lines without statements of their own share the position of the
// statements that follow them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorna {

struct LineEntry {
  std::uint16_t position;
  std::uint16_t line;
};

class LineNumberTable {
 public:
  explicit LineNumberTable(std::vector<LineEntry> entries);

  // The position at which line `number`'s statements begin; nullopt for a
  // line not in the table.
  std::optional<std::uint16_t> positionOf(int number) const;

  // The line of a failure at `position`: the entry with the greatest
  // position strictly below it, and among entries of that position the
  // greatest line number; nullopt when no entry lies below.
  std::optional<std::uint16_t> lineAt(std::uint16_t position) const;

  std::span<const LineEntry> entries() const { return entries_; }

 private:
  std::vector<LineEntry> entries_;
};

}  // namespace vorna
