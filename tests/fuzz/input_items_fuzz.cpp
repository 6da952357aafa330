// The line input's item reader on any typed line. The first byte picks one
// to four targets (bits 0..1: how many less one, bits 2..5: text or number
// for each); the rest is the line. Every line is read with those targets and
// with each single target; each item piece is also read from every
// character start of the line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/input_items.h"
#include "fuzz_check.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace {

using vorna::ItemKind;
using vorna::ItemValue;
using vorna::RuntimeError;
using vorna::Single;

bool allowedError(const RuntimeError& e) {
  const int n = e.number();
  return n == vorna::errorNumber::syntax || n == vorna::errorNumber::overflow || n == vorna::errorNumber::typeMismatch;
}

std::size_t characterWidth(std::string_view line, std::size_t i) {
  return vorna::isLeadByte(static_cast<std::uint8_t>(line[i])) && i + 1 < line.size() ? 2 : 1;
}

std::vector<std::size_t> characterStarts(std::string_view line) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < line.size(); i += characterWidth(line, i)) starts.push_back(i);
  starts.push_back(line.size());
  return starts;
}

// True when the piece is made of whole characters of its own (the values
// are cut out of the line at character starts).
bool wholeCharacters(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size()) i += characterWidth(piece, i);
  return i == piece.size();
}

std::size_t lastCharacterStart(std::string_view piece) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < piece.size(); i += characterWidth(piece, i)) last = i;
  return last;
}

bool isBlankAt(std::string_view text, std::size_t i) {
  return text[i] == ' ' || (static_cast<std::uint8_t>(text[i]) == 0x81 && i + 1 < text.size() &&
                            static_cast<std::uint8_t>(text[i + 1]) == 0x40);
}

// An item piece ends at a comma or at the end of the line.
bool endsItem(std::string_view line, std::size_t end) { return end == line.size() || line[end] == ','; }

void checkValues(const std::vector<ItemValue>& values, const std::vector<ItemKind>& kinds) {
  FUZZ_REQUIRE(values.size() == kinds.size());
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == ItemKind::text) {
      FUZZ_REQUIRE(std::holds_alternative<std::string>(values[k]));
      const std::string& text = std::get<std::string>(values[k]);
      FUZZ_REQUIRE(wholeCharacters(text));
    } else {
      FUZZ_REQUIRE(std::holds_alternative<Single>(values[k]));
      FUZZ_REQUIRE(std::isfinite(std::get<Single>(values[k]).value()));
    }
  }
}

void readLine(std::string_view line, const std::vector<ItemKind>& kinds) {
  try {
    const auto values = vorna::readItems(line, kinds);
    if (values) checkValues(*values, kinds);
  } catch (const RuntimeError& e) {
    FUZZ_REQUIRE(allowedError(e));
  }
}

void readPieces(std::string_view line) {
  for (const std::size_t at : characterStarts(line)) {
    const std::size_t skipped = vorna::skipBlanks(line, at);
    FUZZ_REQUIRE(skipped >= at && skipped <= line.size());
    FUZZ_REQUIRE(skipped == line.size() || !isBlankAt(line, skipped));

    const auto text = vorna::readTextItem(line, at);
    if (text) {
      FUZZ_REQUIRE(text->end >= at && text->end <= line.size());
      FUZZ_REQUIRE(endsItem(line, text->end));
      FUZZ_REQUIRE(text->value.size() <= text->end - at);
      FUZZ_REQUIRE(wholeCharacters(text->value));
      // An unquoted value neither starts nor ends with a blank.
      if (!text->value.empty() && line[skipped] != '"') {
        FUZZ_REQUIRE(!isBlankAt(text->value, 0));
        FUZZ_REQUIRE(!isBlankAt(text->value, lastCharacterStart(text->value)));
      }
    }
    try {
      const auto number = vorna::readNumberItem(line, at);
      if (number) {
        FUZZ_REQUIRE(number->end >= at && number->end <= line.size());
        FUZZ_REQUIRE(endsItem(line, number->end));
        FUZZ_REQUIRE(std::isfinite(number->value.value()));
      }
    } catch (const RuntimeError& e) {
      FUZZ_REQUIRE(allowedError(e));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t shape = data[0];
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<ItemKind> kinds;
  const int count = (shape & 3) + 1;
  for (int k = 0; k < count; ++k) {
    kinds.push_back((shape >> (2 + k)) & 1 ? ItemKind::number : ItemKind::text);
  }
  readLine(line, kinds);
  readLine(line, {ItemKind::text});
  readLine(line, {ItemKind::number});
  readPieces(line);
  return 0;
}
