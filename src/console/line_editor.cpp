/*
 * Runs the key loop of one edited line. Each pass takes a key, applies it to the LineBuffer and
 * has the LineEcho re-show the text from the first changed byte. Typed keys already waiting are
 * merged into one group; the key that ends a group is carried over to the next pass. The bell, the
 * function key row and the echo are dealt with before a break or Enter leaves the loop.
 */
#include "console/line_editor.h"

#include <utility>

#include "console/line_echo.h"
#include "runtime/program_control.h"

namespace vorna {

LineEditor::LineEditor(TextScreen& screen, KeyboardQueue& keys, std::function<void()> lineCheck)
    : screen_(screen), keys_(keys), lineCheck_(std::move(lineCheck)) {}

void LineEditor::showCursor(bool shown, const LineBuffer& buffer) {
  ScreenBatch batch(screen_);
  if (shown) screen_.setCursorShape(buffer.insertMode ? CursorShape::lowerHalf : CursorShape::block);
  if (screen_.cursorShown() != shown) screen_.setCursorShown(shown);
}

bool LineEditor::waitForKey(const LineBuffer& buffer) {
  while (!keys_.keyWaiting()) {
    if (keys_.inputEnded()) return false;
    showCursor(true, buffer);
    if (lineCheck_) lineCheck_();
    // A key may have come, or the input ended, while lineCheck_ ran, so both are asked again
    // before blocking.
    if (!keys_.keyWaiting() && !keys_.inputEnded()) keys_.waitForKey();
  }
  return true;
}

std::optional<std::string> LineEditor::editLine() {
  LineBuffer buffer;
  // The cursor is hidden however the editing ends.
  struct HideCursor {
    LineEditor& editor;
    const LineBuffer& buffer;
    // Declared after buffer, so it is destroyed while buffer still exists; this also covers an
    // exception thrown by lineCheck_.
    ~HideCursor() { editor.showCursor(false, buffer); }
  } hideCursor{*this, buffer};

  LineEcho echo(screen_);
  echo.show(buffer, std::nullopt);

  std::optional<KeyEvent> next;  // a key taken while collecting a group
  for (;;) {
    if (!next) {
      if (!waitForKey(buffer)) return std::nullopt;
      next = keys_.takeKey();
      if (!next) continue;
    }
    const KeyEvent key = *std::exchange(next, std::nullopt);
    ScreenBatch batch(screen_);  // one screen update per key or group
    showCursor(false, buffer);

    EditEffects effects;
    if (isTypedKey(key)) {
      std::string group = typedBytes(key);
      while (keys_.keyWaiting()) {
        std::optional<KeyEvent> more = keys_.takeKey();
        if (!more) break;
        // With 15 bytes collected, a two-byte key would make 17, over the limit of 16, so it
        // starts the next pass instead.
        if (isTypedKey(*more) && group.size() + typedBytes(*more).size() <= groupLimit) {
          group += typedBytes(*more);
        } else {
          next = more;
          break;
        }
      }
      effects = typeCharacters(buffer, group);
    } else {
      effects = applyKey(buffer, key);
    }

    if (effects.bell) screen_.ringBell();
    if (effects.toggleFunctionKeyRow) screen_.setFunctionKeyRow(!screen_.functionKeyRow());
    echo.show(buffer, effects.firstChanged);
    if (effects.breakRequested) throw ProgramBreak{};
    if (effects.ended) return buffer.text;
  }
}

}  // namespace vorna
