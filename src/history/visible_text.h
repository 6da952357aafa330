#pragma once
// Control characters of the history's texts, found and made visible, so
// that nothing read from the file can drive the terminal it is printed on.
//
// A control character is a C0 one (0x00-0x1F), DEL (0x7F) or a C1 one:
// U+0080-U+009F in UTF-8 (0xC2 0x80 .. 0xC2 0x9F), or a byte 0x80-0x9F
// that is not part of a valid UTF-8 sequence (a terminal reading bytes
// takes 0x9B for CSI). Every other byte is left as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorna {

struct TextUnit {
  std::size_t length = 0;  // bytes: a valid UTF-8 sequence, or one byte
  bool control = false;
  // For a control character its code: 0x00-0x1F, 0x7F or 0x80-0x9F
  // (the C1 code point, or the stray byte itself).
  unsigned char code = 0;
};

// The first character of a text that is not empty.
TextUnit firstUnit(std::string_view text);

// The text with each control character written visibly: C0 in caret
// notation ("^[" for ESC, "^I" for a tab, "^@" for NUL), DEL as "^?", and
// C1 as "\x" and two lower-case hex digits of its code ("\x9b" for CSI,
// whether it came as U+009B or as a stray byte 0x9B). A "^" or "\" of the
// text itself is kept: the form is for reading, not for reading back.
std::string visibleText(std::string_view text);

}  // namespace vorna
