#pragma once
// Where the typed line stands on the screen. The layout is a pure function
// of the text and the column the echo starts in; LineEcho applies it to the
// TextScreen: it re-shows the text from a changed byte on, blanks what the
// text no longer covers, scrolls when the text runs below the window and
// puts the cursor on the character at the buffer's cursor.

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/line_buffer.h"
#include "console/text_screen.h"

namespace vorna {

// A place relative to the echo: row 0 is the row the echo starts on.
struct EchoPlace {
  int row = 0;
  int column = 1;  // 1..80
  friend bool operator==(const EchoPlace&, const EchoPlace&) = default;
};

struct EchoLayout {
  // One entry per byte of the text (a trail byte: the right half of its
  // character) and one more for the end of the text, where the cursor
  // stands after the last character (column 1 of the next row when the
  // text fills its row exactly).
  std::vector<EchoPlace> places;
  // Characters moved to the start of a row because they did not fit into
  // column 80; that column shows a blank.
  std::vector<std::size_t> wrapPads;
  // The cells the text covers, counted from column 1 of row 0: it runs
  // from startColumn - 1 up to, not including, coveredEnd.
  int coveredEnd = 0;
  // The last row holding a character of the text (0 for the empty text).
  int lastRow = 0;
};

EchoLayout layoutEcho(std::string_view text, int startColumn);

class LineEcho {
 public:
  // The echo starts at the screen's cursor; a pending wrap first moves it
  // to column 1 of the next row.
  explicit LineEcho(TextScreen& screen);

  // Shows the buffer after a change from byte firstChanged on (nullopt:
  // only the cursor moved).
  void show(const LineBuffer& buffer, std::optional<std::size_t> firstChanged);

  ScreenPosition start() const { return {startRow_, startColumn_}; }
  // The screen row that row echoRow of the layout stands on now. The rows
  // after the first follow it, except that an echo starting on row 25
  // (below the window) goes on in the window: its next row comes in at
  // row 24 with a scroll, as a new line from row 25 does.
  int screenRow(int echoRow) const { return echoRow == 0 ? startRow_ : nextRow_ + echoRow - 1; }

 private:
  void scrollOneRow();
  void placeCursor(const LineBuffer& buffer);

  TextScreen& screen_;
  int startRow_;
  int startColumn_;
  // Where the echo's second row goes before any further scroll; row 25
  // (below the window) means it needs one.
  int nextRow_;
  EchoLayout layout_;
};

}  // namespace vorna
