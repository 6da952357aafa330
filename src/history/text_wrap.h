#pragma once
// Widths of UTF-8 texts in a terminal's columns, and lines wrapped to a
// width where a reader expects a break: at a space, or between Japanese
// characters, never inside a word of ASCII letters and digits, and never
// before closing punctuation (。、）%) or after an opening bracket.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorna {

// Columns the text takes: two for full-width and CJK characters, one for
// every other character.
std::size_t displayWidth(std::string_view utf8);

// The text in lines of at most `width` columns (a word longer than a line
// stands alone on its own), each ending in "\n"; the first starts with
// `firstIndent`, the others with `indent`. Spaces at a break are dropped.
std::string wrappedText(std::string_view text, std::size_t width, std::string_view firstIndent,
                        std::string_view indent);

}  // namespace vorna
