#pragma once
// The line being typed and the pure editing step: one key (or one group of
// typed characters) turns a LineBuffer into the next one and says what the
// editor has to do about it. Nothing here touches the screen or the keys.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_event.h"

namespace vorna {

struct LineBuffer {
  static constexpr std::size_t capacity = 255;  // bytes; a double-byte character counts 2

  std::string text;         // the typed Shift-JIS bytes, never half a character
  std::size_t cursor = 0;   // byte index 0..length(), always on a character start
  bool insertMode = false;  // false: overwrite

  std::size_t length() const { return text.size(); }
};

// What a key asks of the editor besides the new buffer.
struct EditEffects {
  bool bell = false;
  // The first byte of text whose content changed (bytes from here to the
  // end have to be shown again); nullopt when only the cursor moved.
  std::optional<std::size_t> firstChanged;
  bool ended = false;                 // Enter: the line is done
  bool breakRequested = false;        // CTRL+C arrived as a character
  bool toggleFunctionKeyRow = false;  // CTRL+T
};

// The byte index of the character after (before) the one at i. Characters
// are found by scanning from the start, as a trail byte may look like a
// lead byte.
std::size_t nextCharacterStart(std::string_view text, std::size_t i);
std::size_t previousCharacterStart(std::string_view text, std::size_t i);

// True for a key that puts itself into the text (printable and katakana
// bytes, double-byte characters, and the control characters without an
// editing role); these are the keys the editor collects into groups.
bool isTypedKey(const KeyEvent& key);
// The bytes such a key puts into the text (one or two).
std::string typedBytes(const KeyEvent& key);

// Puts whole characters into the text at the cursor as if typed, in the
// mode in force. When the result would exceed the capacity nothing is put
// in and the bell is asked for.
EditEffects typeCharacters(LineBuffer& buffer, std::string_view bytes);

// One key of any kind, with the mode rule applied.
EditEffects applyKey(LineBuffer& buffer, const KeyEvent& key);

}  // namespace vorna
