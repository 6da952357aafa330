#include "console/input_items.h"

#include "runtime/numeric_value.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

constexpr char comma = ',';
constexpr char quote = '"';
// The full-width blank U+3000 in Shift-JIS.
constexpr unsigned char wideBlankLead = 0x81;
constexpr unsigned char wideBlankTrail = 0x40;

std::size_t characterWidth(std::string_view line, std::size_t i) {
  return (isLeadByte(static_cast<std::uint8_t>(line[i])) && i + 1 < line.size()) ? 2 : 1;
}

// The width of the blank at i, or 0 when the character at i is no blank.
std::size_t blankWidth(std::string_view line, std::size_t i) {
  if (line[i] == ' ') return 1;
  if (static_cast<unsigned char>(line[i]) == wideBlankLead && i + 1 < line.size() &&
      static_cast<unsigned char>(line[i + 1]) == wideBlankTrail) {
    return 2;
  }
  return 0;
}

// The first ASCII comma at a character boundary from `at`, or the end.
std::size_t findComma(std::string_view line, std::size_t at) {
  while (at < line.size() && line[at] != comma) at += characterWidth(line, at);
  return at;
}

bool onlyBlanks(std::string_view line, std::size_t from, std::size_t to) {
  return skipBlanks(line.substr(0, to), from) == to;
}

}  // namespace

std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size()) {
    const std::size_t w = blankWidth(line, at);
    if (w == 0) break;
    at += w;
  }
  return at;
}

std::optional<TextItem> readTextItem(std::string_view line, std::size_t at) {
  at = skipBlanks(line, at);
  if (at < line.size() && line[at] == quote) {
    std::size_t close = at + 1;
    while (close < line.size() && line[close] != quote) close += characterWidth(line, close);
    TextItem item{std::string(line.substr(at + 1, close - at - 1)), close};
    if (close < line.size()) item.end = skipBlanks(line, close + 1);
    if (item.end < line.size() && line[item.end] != comma) return std::nullopt;
    return item;
  }
  const std::size_t end = findComma(line, at);
  // The value ends after its last character that is not a blank.
  std::size_t valueEnd = at;
  for (std::size_t i = at; i < end;) {
    const std::size_t w = blankWidth(line, i);
    i += w != 0 ? w : characterWidth(line, i);
    if (w == 0) valueEnd = i;
  }
  return TextItem{std::string(line.substr(at, valueEnd - at)), end};
}

std::optional<NumberItem> readNumberItem(std::string_view line, std::size_t at) {
  const std::size_t end = findComma(line, at);
  const std::string_view item = line.substr(at, end - at);
  if (onlyBlanks(item, 0, item.size())) return NumberItem{Single{}, end};
  const NumeralReading reading = readNumeral(item);
  if (!reading.hasNumeral || !onlyBlanks(item, reading.consumed, item.size())) return std::nullopt;
  return NumberItem{Single::from(reading.value), end};
}

std::optional<std::vector<ItemValue>> readItems(std::string_view line, std::span<const ItemKind> kinds) {
  std::vector<ItemValue> values;
  std::size_t at = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (k > 0) {
      // The item before ended at a comma or at the end of the line.
      if (at >= line.size()) return std::nullopt;
      ++at;  // the comma
    }
    if (kinds[k] == ItemKind::text) {
      std::optional<TextItem> item = readTextItem(line, at);
      if (!item) return std::nullopt;
      values.emplace_back(std::move(item->value));
      at = item->end;
    } else {
      std::optional<NumberItem> item = readNumberItem(line, at);
      if (!item) return std::nullopt;
      values.emplace_back(item->value);
      at = item->end;
    }
  }
  if (at < line.size()) return std::nullopt;  // a comma after the last item
  return values;
}

}  // namespace vorna
