#include "runtime/line_numbers.h"

#include <utility>

namespace vorna {

LineNumberTable::LineNumberTable(std::vector<LineEntry> entries) : entries_(std::move(entries)) {}

std::optional<std::uint16_t> LineNumberTable::positionOf(int number) const {
  for (const LineEntry& e : entries_) {
    if (e.position == 0) break;
    if (e.line == number) return e.position;
  }
  return std::nullopt;
}

std::optional<std::uint16_t> LineNumberTable::lineAt(std::uint16_t position) const {
  std::optional<LineEntry> best;
  // The whole table is scanned: its entries are in the order met, not
  // sorted by position.
  for (const LineEntry& e : entries_) {
    if (e.position == 0) break;
    if (e.position >= position) continue;
    if (!best || e.position > best->position || (e.position == best->position && e.line > best->line)) best = e;
  }
  if (!best) return std::nullopt;
  return best->line;
}

}  // namespace vorna
