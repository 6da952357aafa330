/*
 * Maps a key to an editing action, then carries that action out on the text, cursor and mode of a
 * LineBuffer and reports the outcome as EditEffects. Whatever adds bytes goes through
 * typeCharacters, which holds the capacity limit and keeps overwriting from leaving half a
 * double-byte character. Movement and erasing go by character starts, so the cursor handed in must
 * be on one.
 */
#include "console/line_buffer.h"

#include <algorithm>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

constexpr std::uint8_t byteAt(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

// The index must be a character start, since a trail byte can look like a lead byte. A lead byte
// that ends the text counts as one byte, which keeps scans and erasures inside the text.
std::size_t characterWidth(std::string_view text, std::size_t i) {
  return (isLeadByte(byteAt(text, i)) && i + 1 < text.size()) ? 2 : 1;
}

// Digits, ASCII letters and double-byte characters; everything else
// (blanks, punctuation, half-width katakana) separates words.
bool isWordCharacter(std::string_view text, std::size_t i) {
  const std::uint8_t b = byteAt(text, i);
  // The lead byte decides for the whole character; its trail byte is not looked at.
  if (isLeadByte(b)) return true;
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// clang-format off
// Control characters.
constexpr std::uint8_t ctrlB = 2, ctrlC = 3, ctrlE = 5, ctrlF = 6, bel = 7, backspace = 8, tab = 9, lineFeed = 10,
                       ctrlK = 11, ctrlL = 12, enter = 13, ctrlN = 14, ctrlR = 18, ctrlT = 20, ctrlU = 21,
                       escape = 27, rightArrow = 28, leftArrow = 29, upArrow = 30, downArrow = 31;

// Control bytes that go into the text like printable ones. A byte given an editing action must not
// be listed here, because this test comes before the action switch.
bool isTypedControl(std::uint8_t b) {
  switch (b) {
    case 1: case 4: case 15: case 16: case 17:
    case 22: case 23: case 24: case 25: case 26:
      return true;
    default:
      return false;
  }
}

// The editing actions the keys stand for.
enum class Action {
  none, type, bell, enter, backspace, del, left, right, home, end, nextWord, previousWord,
  eraseToEnd, eraseAll, tab, toggleMode, toggleFunctionKeys, lineFeed, breakKey,
};

Action actionOfCharacter(std::uint8_t b) {
  // Typed bytes leave here, 127 and katakana included, so the switch below deals only with the
  // remaining bytes under 32.
  if (b >= 32 || isTypedControl(b)) return Action::type;
  switch (b) {
    case enter: return Action::enter;
    case backspace: return Action::backspace;
    case leftArrow: return Action::left;
    case rightArrow: return Action::right;
    case ctrlK: return Action::home;
    case ctrlN: return Action::end;
    case ctrlF: return Action::nextWord;
    case ctrlB: return Action::previousWord;
    case ctrlE: return Action::eraseToEnd;
    case escape: case ctrlU: return Action::eraseAll;
    case tab: return Action::tab;
    case ctrlR: return Action::toggleMode;
    case ctrlT: return Action::toggleFunctionKeys;
    case lineFeed: return Action::lineFeed;
    case ctrlC: return Action::breakKey;
    case bel: case ctrlL: case upArrow: case downArrow: return Action::bell;
    default: return Action::none;  // 0 and CTRL+S, which never arrive here
  }
}

Action actionOfSpecial(SpecialKey k) {
  switch (k) {
    case SpecialKey::insert: return Action::toggleMode;
    case SpecialKey::del: return Action::del;
    case SpecialKey::left: return Action::left;
    case SpecialKey::right: return Action::right;
    case SpecialKey::homeClear: return Action::home;
    case SpecialKey::help: return Action::end;
    case SpecialKey::up: case SpecialKey::down: case SpecialKey::rollUp: case SpecialKey::rollDown:
      return Action::bell;
    case SpecialKey::shiftF3: case SpecialKey::shiftF4: case SpecialKey::shiftF5: case SpecialKey::shiftF6:
    case SpecialKey::shiftF7: case SpecialKey::shiftF8: case SpecialKey::shiftF9: case SpecialKey::shiftF10:
      return Action::bell;
    default:
      return Action::none;  // F1..F10, SHIFT+F1, SHIFT+F2
  }
}

Action actionOf(const KeyEvent& key) {
  switch (key.kind) {
    case KeyEvent::Kind::character: return actionOfCharacter(key.byte);
    case KeyEvent::Kind::doubleByte: return Action::type;
    case KeyEvent::Kind::special: return actionOfSpecial(key.special);
  }
  return Action::none;
}

// The keys that switch insert mode off before they act.
bool endsInsertMode(Action a) {
  // Typing, Backspace, DEL and Tab are absent, so an insertion can go on across them. For a line
  // feed, ending the mode is its whole effect.
  switch (a) {
    case Action::enter: case Action::left: case Action::right: case Action::home: case Action::end:
    case Action::nextWord: case Action::previousWord: case Action::eraseToEnd: case Action::eraseAll:
    case Action::lineFeed: case Action::breakKey:
      return true;
    default:
      return false;
  }
}
// clang-format on

EditEffects changedFrom(std::size_t i) {
  EditEffects e;
  e.firstChanged = i;
  return e;
}

void eraseCharacterAt(LineBuffer& buffer, std::size_t i) { buffer.text.erase(i, characterWidth(buffer.text, i)); }

}  // namespace

std::size_t nextCharacterStart(std::string_view text, std::size_t i) {
  if (i >= text.size()) return text.size();
  return i + characterWidth(text, i);
}

std::size_t previousCharacterStart(std::string_view text, std::size_t i) {
  std::size_t previous = 0;
  // Walks forward and remembers the last start before i. With the bytes 41 83 83 and i = 3 the
  // starts are 0 and 1, so the result is 1; looking back at byte 2 alone would take that trail
  // byte for a lead byte. For i = 0 the result is 0.
  for (std::size_t at = 0; at < i && at < text.size(); at = nextCharacterStart(text, at)) previous = at;
  return previous;
}

bool isTypedKey(const KeyEvent& key) { return actionOf(key) == Action::type; }

// Meant for keys that pass isTypedKey: a special key carries byte 0 and would yield a zero byte.
std::string typedBytes(const KeyEvent& key) {
  if (key.kind == KeyEvent::Kind::doubleByte) {
    return std::string{static_cast<char>(key.byte), static_cast<char>(key.trail)};
  }
  return std::string(1, static_cast<char>(key.byte));
}

EditEffects typeCharacters(LineBuffer& buffer, std::string_view bytes) {
  std::string& text = buffer.text;
  const std::size_t at = buffer.cursor;
  // Overwriting lengthens the text only by what runs past its end: 4 bytes at cursor 248 of a
  // 250-byte text give 252, while inserting them gives 254. The limit is tested before anything is
  // altered, so a refused group leaves the buffer as it was.
  const std::size_t newLength =
      buffer.insertMode ? text.size() + bytes.size() : std::max(text.size(), at + bytes.size());
  if (newLength > LineBuffer::capacity) {
    EditEffects e;
    e.bell = true;
    return e;
  }
  // Without this, the index of the last byte written would wrap below zero at cursor 0.
  if (bytes.empty()) return {};
  if (buffer.insertMode) {
    text.insert(at, bytes);
  } else {
    // The last byte written must not take only the lead byte of a
    // double-byte character: that character first becomes two blanks.
    const std::size_t last = at + bytes.size() - 1;
    // The scan confirms that last is a character start and not a trail byte that looks like a lead
    // byte. Typing xy at 0 over the bytes 41 83 41 gives last = 1, a double-byte start; it becomes
    // two blanks, x and y replace the first two bytes, and one blank remains.
    if (last < text.size() && characterWidth(text, last) == 2 && previousCharacterStart(text, last + 1) == last) {
      text[last] = ' ';
      text[last + 1] = ' ';
    }
    // The count is cut to what is left of the text, so bytes beyond the end are appended; at the
    // end itself nothing is replaced.
    text.replace(at, std::min(bytes.size(), text.size() - at), bytes);
  }
  buffer.cursor = at + bytes.size();
  return changedFrom(at);
}

EditEffects applyKey(LineBuffer& buffer, const KeyEvent& key) {
  const Action action = actionOf(key);
  if (endsInsertMode(action)) buffer.insertMode = false;
  std::string& text = buffer.text;
  EditEffects e;
  switch (action) {
    case Action::none:
    case Action::lineFeed: break;
    case Action::type: return typeCharacters(buffer, typedBytes(key));
    case Action::bell: e.bell = true; break;
    case Action::enter: e.ended = true; break;
    case Action::backspace:
      if (buffer.cursor > 0) {
        // The cursor moves first, because the erasure takes the width of the character now under
        // it, one or two bytes.
        buffer.cursor = previousCharacterStart(text, buffer.cursor);
        eraseCharacterAt(buffer, buffer.cursor);
        e.firstChanged = buffer.cursor;
      } else if (!text.empty()) {
        eraseCharacterAt(buffer, 0);
        e.firstChanged = 0;
      }
      break;
    case Action::del:
      if (buffer.cursor < text.size()) {
        eraseCharacterAt(buffer, buffer.cursor);
        e.firstChanged = buffer.cursor;
      }
      break;
    case Action::left:
      if (buffer.cursor > 0) buffer.cursor = previousCharacterStart(text, buffer.cursor);
      break;
    case Action::right:
      if (buffer.cursor < text.size()) {
        buffer.cursor = nextCharacterStart(text, buffer.cursor);
      } else {
        // At the end of the text the key types a blank, and like other typing it rings the bell
        // when the line is full.
        return typeCharacters(buffer, " ");
      }
      break;
    case Action::home: buffer.cursor = 0; break;
    case Action::end: buffer.cursor = text.size(); break;
    case Action::nextWord: {
      // Leaves the current word, if in one, then skips the separators after it. In "AB, CD" from
      // cursor 1 the first loop stops at 2 and the second at 4, on the C. With no further word the
      // cursor ends at the end of the text.
      std::size_t i = buffer.cursor;
      while (i < text.size() && isWordCharacter(text, i)) i = nextCharacterStart(text, i);
      while (i < text.size() && !isWordCharacter(text, i)) i = nextCharacterStart(text, i);
      buffer.cursor = i;
      break;
    }
    case Action::previousWord: {
      // Both loops test the character before i, so the cursor stops on the first character of a
      // word. In "AB, CD" from cursor 4 the separators take it back to 2 and the word to 0.
      std::size_t i = buffer.cursor;
      while (i > 0 && !isWordCharacter(text, previousCharacterStart(text, i))) i = previousCharacterStart(text, i);
      while (i > 0 && isWordCharacter(text, previousCharacterStart(text, i))) i = previousCharacterStart(text, i);
      buffer.cursor = i;
      break;
    }
    case Action::eraseToEnd:
      if (buffer.cursor < text.size()) {
        // The cursor is on a character start, so the cut cannot split a double-byte character.
        text.erase(buffer.cursor);
        e.firstChanged = buffer.cursor;
      }
      break;
    case Action::eraseAll:
      if (!text.empty()) {
        text.clear();
        e.firstChanged = 0;
      }
      // Reset even for an empty text; firstChanged stays unset then, as there is nothing to show
      // again.
      buffer.cursor = 0;
      break;
    // Blanks up to the next multiple of 8: cursor 10 gets 6, cursor 8 gets 8. In overwrite mode
    // they replace the text they cross. They go in all together or not at all: at cursor 250 the 6
    // blanks would make 256 bytes, so only the bell results.
    case Action::tab: return typeCharacters(buffer, std::string(8 - buffer.cursor % 8, ' '));
    case Action::toggleMode: buffer.insertMode = !buffer.insertMode; break;
    case Action::toggleFunctionKeys: e.toggleFunctionKeyRow = true; break;
    case Action::breakKey:
      // The text is kept and the cursor goes behind it; ending the input is left to whoever reads
      // breakRequested.
      buffer.cursor = text.size();
      e.breakRequested = true;
      break;
  }
  return e;
}

}  // namespace vorna
