#include "console/line_echo.h"

#include <algorithm>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

constexpr int width = TextScreen::width;

}  // namespace

EchoLayout layoutEcho(std::string_view text, int startColumn) {
  EchoLayout layout;
  layout.places.resize(text.size() + 1);
  int row = 0;
  int column = startColumn;
  std::size_t i = 0;
  while (i < text.size()) {
    const bool doubleByte = isLeadByte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size();
    const int w = doubleByte ? 2 : 1;
    if (column + w - 1 > width) {
      if (doubleByte && column == width) layout.wrapPads.push_back(i);
      ++row;
      column = 1;
    }
    layout.places[i] = {row, column};
    if (doubleByte) layout.places[i + 1] = {row, column + 1};
    layout.lastRow = row;
    column += w;
    i += static_cast<std::size_t>(w);
  }
  layout.coveredEnd = row * width + column - 1;
  layout.places[text.size()] = column > width ? EchoPlace{row + 1, 1} : EchoPlace{row, column};
  return layout;
}

LineEcho::LineEcho(TextScreen& screen) : screen_(screen) {
  if (screen_.wrapPending()) screen_.newLine();
  startRow_ = screen_.cursor().row;
  startColumn_ = screen_.cursor().column;
  nextRow_ = std::min(startRow_ + 1, TextScreen::windowBottom + 1);
  layout_ = layoutEcho({}, startColumn_);
}

// The window moves up by a row, and the echo's rows in it with it; a first
// row on row 25 stays there.
void LineEcho::scrollOneRow() {
  screen_.positionCursor(TextScreen::windowBottom, 1);
  screen_.newLine();
  if (startRow_ <= TextScreen::windowBottom) --startRow_;
  --nextRow_;
}

void LineEcho::show(const LineBuffer& buffer, std::optional<std::size_t> firstChanged) {
  ScreenBatch batch(screen_);
  const std::string_view text = buffer.text;
  const EchoLayout next = layoutEcho(text, startColumn_);

  // Rows below the window scroll it, as any output does; the row the cursor
  // comes to counts too (a text that fills its row puts it on the next).
  // The echo's first row in the window is never scrolled away.
  const int lowestRow = std::max(next.lastRow, next.places[buffer.cursor].row);
  const auto topInWindow = [&] { return startRow_ <= TextScreen::windowBottom ? startRow_ : nextRow_; };
  while (lowestRow > 0 && screenRow(lowestRow) > TextScreen::windowBottom && topInWindow() > TextScreen::windowTop) {
    scrollOneRow();
  }

  if (firstChanged) {
    const auto row = [&](const EchoPlace& p) { return screenRow(p.row); };
    std::size_t i = std::min(*firstChanged, text.size());
    if (i < text.size()) i = previousCharacterStart(text, i + 1);  // the start of its character
    std::size_t pad = 0;
    while (pad < next.wrapPads.size() && next.wrapPads[pad] < i) ++pad;
    while (i < text.size()) {
      const EchoPlace p = next.places[i];
      if (pad < next.wrapPads.size() && next.wrapPads[pad] == i) {
        screen_.writeAt({screenRow(p.row - 1), width}, ' ', 0);
        ++pad;
      }
      const auto lead = static_cast<std::uint8_t>(text[i]);
      const bool doubleByte = isLeadByte(lead) && i + 1 < text.size();
      if (row(p) >= 1 && row(p) <= TextScreen::rows) {
        screen_.writeAt({row(p), p.column}, lead, doubleByte ? static_cast<std::uint8_t>(text[i + 1]) : 0);
      }
      i += doubleByte ? 2 : 1;
    }
    // Blanks over what the text covered before and covers no longer.
    for (int cell = next.coveredEnd; cell < layout_.coveredEnd; ++cell) {
      const int r = screenRow(cell / width);
      if (r >= 1 && r <= TextScreen::rows) screen_.writeAt({r, cell % width + 1}, ' ', 0);
    }
  }
  layout_ = std::move(next);
  placeCursor(buffer);
}

void LineEcho::placeCursor(const LineBuffer& buffer) {
  const EchoPlace p = layout_.places[std::min(buffer.cursor, buffer.text.size())];
  const int lastRow = screen_.functionKeyRow() ? TextScreen::windowBottom : TextScreen::rows;
  screen_.positionCursor(std::clamp(screenRow(p.row), 1, lastRow), p.column);
}

}  // namespace vorna
