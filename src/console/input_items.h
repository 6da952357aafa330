#pragma once
// The items of a typed line: text items and number items, read one per
// target, and the rule for what may stand between and after them. Pure.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/single.h"

namespace vorna {

enum class ItemKind { text, number };

using ItemValue = std::variant<std::string, Single>;

// Reads one item per kind, in order. nullopt when the line does not fit
// (an item refused, a comma where the line should end, too few or too many
// items). A number too large for a single raises error 6; the numeral's own
// reading may raise errors 2 and 13.
std::optional<std::vector<ItemValue>> readItems(std::string_view line, std::span<const ItemKind> kinds);

// The pieces, for the line input and its tests. Each reads from `at` and
// returns the value and the index just past what it read (the comma or the
// end of the line is not read); nullopt when the item is refused.
struct TextItem {
  std::string value;
  std::size_t end;
};
std::optional<TextItem> readTextItem(std::string_view line, std::size_t at);

struct NumberItem {
  Single value;
  std::size_t end;
};
std::optional<NumberItem> readNumberItem(std::string_view line, std::size_t at);

// Skips ASCII blanks and full-width blanks (U+3000) from `at`.
std::size_t skipBlanks(std::string_view line, std::size_t at);

}  // namespace vorna
