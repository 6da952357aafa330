/*
 * Folds two-byte characters to one byte through a 65536-entry table indexed by lead and trail
 * together. The first call fills it by encoding the listed Unicode characters to Shift-JIS; later
 * calls only read it.
 */
#include "runtime/one_byte_form.h"

#include <array>
#include <string>

#include "runtime/shift_jis.h"

namespace vorna {

namespace {

// The full-width characters of the one-byte katakana codes 0xA1..0xDF, in
// code order.
constexpr char32_t katakanaForms[] =
    U"。「」、・ヲァィゥェォャュョッー"
    U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン"
    U"゛゜";
// 63 characters plus the terminating zero that ends the loop in buildTable.
static_assert(sizeof katakanaForms / sizeof katakanaForms[0] == 0xDF - 0xA1 + 1 + 1);

using FormTable = std::array<std::uint8_t, 0x10000>;

void add(FormTable& table, char32_t codePoint, std::uint8_t form) {
  std::string bytes = sjisFromCodePoint(codePoint);
  // A character without a two-byte code has no slot here and is skipped.
  if (bytes.size() != 2) return;
  auto lead = static_cast<std::uint8_t>(bytes[0]);
  auto trail = static_cast<std::uint8_t>(bytes[1]);
  table[static_cast<std::size_t>(lead) << 8 | trail] = form;
}

FormTable buildTable() {
  FormTable table{};
  add(table, U'\u3000', ' ');
  for (char32_t cp = 0xFF01; cp <= 0xFF5E; ++cp) {
    if (cp == 0xFF0C) continue;  // the full-width comma stays as it is
    // For example, U+FF11 minus 0xFEE0 is 0x31, the ASCII digit 1.
    add(table, cp, static_cast<std::uint8_t>(cp - 0xFEE0));
  }
  for (std::size_t i = 0; katakanaForms[i] != 0; ++i) {
    add(table, katakanaForms[i], static_cast<std::uint8_t>(0xA1 + i));
  }
  return table;
}

}  // namespace

std::uint8_t oneByteForm(std::uint8_t lead, std::uint8_t trail) {
  static const FormTable table = buildTable();
  return table[static_cast<std::size_t>(lead) << 8 | trail];
}

}  // namespace vorna
