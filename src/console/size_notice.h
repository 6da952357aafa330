#pragma once
// The notice shown in place of the screen while the terminal cannot show
// it: the size needed and the size found, what holds row 25 when that row
// is all that is missing, how to quit and how to make room (tmux included,
// and kitty's own way to open at the size).
// Each statement is in Japanese with its English below, wrapped to the
// terminal's width.

#include <string>
#include <string_view>
#include <vector>

namespace vorna {

struct SizeNoticeFacts {
  int neededColumns = 80;
  int neededRows = 24;  // 25 while row 25 shows something
  int columns = 0;      // the terminal's
  int rows = 0;
  // Row 25 shows something (a terminal of 24 rows could show all else).
  bool row25InUse = false;
  bool functionKeyRow = false;  // ... and it is the function-key row
  bool kitty = false;           // the terminal is kitty, which opens at 71 x 20 unless told
};

// The notice's lines as Shift-JIS texts, each at most facts.columns
// display columns wide (a double-byte character takes two).
std::vector<std::string> sizeNoticeLines(const SizeNoticeFacts& facts);

// Breaks a Shift-JIS text into lines of at most `columns` display columns:
// between words, between two full-width characters (never before a closing
// or after an opening mark), and inside a word only when it is longer than
// a line. A size such as "80 x 25" stays on one line. Blanks at a break are
// dropped.
std::vector<std::string> wrapToWidth(std::string_view text, int columns);

}  // namespace vorna
