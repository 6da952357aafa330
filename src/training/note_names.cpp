/*
 * Turns typed Shift-JIS text into a pitch class, turns a pitch class back into its one shown name,
 * and derives the teaching order. Typed text passes through UTF-8 to code points, so a Japanese
 * syllable or a full-width letter is compared as whole characters and never as stray bytes. The
 * parser then takes one note name and an optional sign from the front, and whatever is left over
 * refuses the answer. The teaching order goes through the same parser, so the quiz's list must use
 * names it accepts.
 */
#include "training/note_names.h"

#include <cstdint>
#include <vector>

#include "quiz/note_table.h"
#include "runtime/shift_jis.h"

namespace vorna {

namespace {

constexpr std::array<std::string_view, pitchClassCount> names{"C",  "C#", "D",  "D#", "E",  "F",
                                                              "F#", "G",  "G#", "A",  "A#", "B"};

// The code points of a UTF-8 text (it comes from toUtf8, so it is well
// formed); full-width ASCII forms become their one-byte letters and signs.
std::vector<char32_t> codePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    // The lead byte gives the length and the first bits: for ド (E3 83 89) the length is 3 and c
    // starts as 3, then becomes 0xC3 and at last 0x30C9.
    int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
      c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(length);
    // Full-width Ｃ, 0xFF23, becomes 0x43, the plain C that letterPitchClass knows.
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII
    out.push_back(c);
  }
  return out;
}

bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

struct Syllable {
  std::u32string_view katakana;
  std::u32string_view hiragana;
  int pitchClass;
};

constexpr std::array<Syllable, 7> fixedDo{
    Syllable{U"ド", U"ど", 0}, Syllable{U"レ", U"れ", 2}, Syllable{U"ミ", U"み", 4},  Syllable{U"ファ", U"ふぁ", 5},
    Syllable{U"ソ", U"そ", 7}, Syllable{U"ラ", U"ら", 9}, Syllable{U"シ", U"し", 11},
};

std::optional<int> letterPitchClass(char32_t c) {
  switch (c) {
    case U'C':
    case U'c': return 0;
    case U'D':
    case U'd': return 2;
    case U'E':
    case U'e': return 4;
    case U'F':
    case U'f': return 5;
    case U'G':
    case U'g': return 7;
    case U'A':
    case U'a': return 9;
    case U'B':
    case U'b': return 11;
    default: return std::nullopt;
  }
}

// A text shorter than the prefix gives a shorter substr and compares unequal, so an empty text is
// no special case.
bool startsWith(const std::u32string_view text, std::u32string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<int> parsePitchClass(std::string_view typedShiftJis) {
  const std::vector<char32_t> all = codePoints(toUtf8(typedShiftJis));
  std::u32string text;
  for (char32_t c : all)
    if (!isBlank(c)) text += c;
  std::u32string_view rest(text);
  std::optional<int> base;
  // The letter is tried before the sign, so "bb" reads as B and a flat: 11 - 1 = 10.
  if (!rest.empty()) base = letterPitchClass(rest.front());
  if (base) {
    rest.remove_prefix(1);
  } else {
    for (const Syllable& s : fixedDo) {
      for (std::u32string_view form : {s.katakana, s.hiragana}) {
        // Without the test of base, "ドレ" would match twice and come out as D; with it, レ is left
        // over and refused below.
        if (!base && startsWith(rest, form)) {
          base = s.pitchClass;
          rest.remove_prefix(form.size());
        }
      }
    }
  }
  if (!base) return std::nullopt;
  int shift = 0;
  if (!rest.empty()) {
    const char32_t sign = rest.front();
    if (sign == U'#' || sign == U'♯')
      shift = 1;
    else if (sign == U'b' || sign == U'♭')
      shift = -1;
    else
      return std::nullopt;
    rest.remove_prefix(1);
  }
  if (!rest.empty()) return std::nullopt;
  // Adding twelve keeps the sum from going negative for a flat on C: (0 - 1 + 12) % 12 = 11.
  return (*base + shift + pitchClassCount) % pitchClassCount;
}

std::string_view pitchClassName(int pitchClass) {
  // The double remainder brings negative numbers into range too, so -1 gives index 11.
  return names.at(static_cast<std::size_t>(((pitchClass % pitchClassCount) + pitchClassCount) % pitchClassCount));
}

const std::array<int, pitchClassCount>& teachingOrder() {
  static const std::array<int, pitchClassCount> order = [] {
    std::array<int, pitchClassCount> out{};
    std::size_t n = 0;
    std::string_view list = builtInNoteList;
    while (!list.empty() && n < out.size()) {
      const std::size_t comma = list.find(',');
      // An entry the parser refuses makes value() throw. For the last entry comma is npos, and
      // substr takes the rest.
      out[n++] = parsePitchClass(list.substr(0, comma)).value();
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return out;
  }();
  return order;
}

}  // namespace vorna
