#pragma once
// editLine: edits one line at the cursor with the keys of the keyboard
// queue, echoing it on the TextScreen, until Enter.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "console/keyboard_queue.h"
#include "console/line_buffer.h"
#include "console/text_screen.h"

namespace vorna {

class LineEditor {
 public:
  // Characters that arrive faster than they are shown are put in together,
  // up to this many bytes, with one re-showing.
  static constexpr std::size_t groupLimit = 16;

  // lineCheck: the break and pause check, run each time no key is waiting;
  // it throws ProgramBreak on a break and holds while paused.
  LineEditor(TextScreen& screen, KeyboardQueue& keys, std::function<void()> lineCheck);

  // Edits a fresh line from the cursor on and returns its bytes at Enter,
  // with the screen cursor left on the character the cursor stood on.
  // Returns nullopt when the input has ended. Throws ProgramBreak on a
  // break (CTRL+C typed into the line, or the one lineCheck takes). The
  // cursor is shown only while the editor waits for a key.
  std::optional<std::string> editLine();

 private:
  // Blocks until a key is waiting (running lineCheck each time none is);
  // false when the input has ended.
  bool waitForKey(const LineBuffer& buffer);
  void showCursor(bool shown, const LineBuffer& buffer);

  TextScreen& screen_;
  KeyboardQueue& keys_;
  std::function<void()> lineCheck_;
};

}  // namespace vorna
