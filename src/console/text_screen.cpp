/*
 * Holds the text screen as a grid of cells with a cursor, and behind it a plane of coloured dots.
 * Printed bytes pass through writeByte, which joins the two bytes of a double-byte character, to
 * writeCharacter, which stores the cells and moves the cursor; advanceLine and scrollWindow take
 * over at the end of a row or of the window. Filling the last column only marks a wrap as pending,
 * and the next character carries it out. Operations finish by calling notify, so the observer sees
 * their whole result.
 */
#include "console/text_screen.h"

#include <algorithm>
#include <vector>

#include "runtime/number_text.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t lineFeed = 0x0A;
constexpr ColourCode blankColour = 7;
constexpr int cellDotsWide = TextScreen::planeWidth / TextScreen::width;  // 8
constexpr int cellDotsHigh = TextScreen::planeHeight / TextScreen::rows;  // 16

Cell blankCell(ColourCode colour) {
  Cell c;
  c.colour = colour;
  return c;
}

}  // namespace

TextScreen::TextScreen()
    : cells_(static_cast<std::size_t>(width) * rows, blankCell(blankColour)),
      plane_(static_cast<std::size_t>(planeWidth) * planeHeight, 0) {}

// Does nothing while batchDepth_ is not 0. The observer reads the screen during this call, so it
// belongs after the last change of an operation.
void TextScreen::notify() {
  if (batchDepth_ == 0 && observer_ != nullptr) observer_->screenChanged(*this);
}

// --- Cells ---------------------------------------------------------------

// The cell at (row, column) holds one half of a double-byte character that
// is about to lose its other half: that other half becomes a blank in the
// colour in force, so a half is never left alone.
void TextScreen::blankHalfPartner(int row, int column) {
  const Cell& old = cells_[index(row, column)];
  if (old.part == CellPart::leftHalf && column < width) {
    cells_[index(row, column + 1)] = blankCell(colour_);
  } else if (old.part == CellPart::rightHalf && column > 1) {
    cells_[index(row, column - 1)] = blankCell(colour_);
  }
}

void TextScreen::writeCell(int row, int column, Cell cell) { cells_[index(row, column)] = cell; }

void TextScreen::blankRow(int row, ColourCode colour) {
  for (int column = 1; column <= width; ++column) writeCell(row, column, blankCell(colour));
}

void TextScreen::scrollWindow() {
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(windowTop, 1));
  const auto second = cells_.begin() + static_cast<std::ptrdiff_t>(index(windowTop + 1, 1));
  const auto end = cells_.begin() + static_cast<std::ptrdiff_t>(index(windowBottom, 1)) + width;
  // Source and target overlap, which a forward move allows because the target starts first. Rows
  // below windowBottom stay as they are.
  std::move(second, end, first);
  // The new row takes blankColour, not the colour in force.
  blankRow(windowBottom, blankColour);
  ++scrollCount_;
}

void TextScreen::advanceLine() {
  cursor_.column = 1;
  wrapPending_ = false;
  // From a row below the window, too, the window scrolls and the cursor goes to the window's last
  // row.
  if (cursor_.row >= windowBottom) {
    scrollWindow();
    cursor_.row = windowBottom;
  } else {
    ++cursor_.row;
  }
}

// One character of width 1 (trail unused) or 2 at the cursor, moving to the
// next row first when it does not fit into the rest of this one.
void TextScreen::writeCharacter(std::uint8_t lead, std::uint8_t trail, int characterWidth) {
  // With 80 columns, a double-byte character at column 80 would need 80 + 2 - 1 = 81, so it goes
  // to the next row and column 80 keeps what it had; at column 79 it just fits.
  if (wrapPending_ || cursor_.column + characterWidth - 1 > width) advanceLine();
  const int row = cursor_.row;
  const int column = cursor_.column;
  if (characterWidth == 1) {
    // Comes before writeCell, since the old cell's part tells which neighbour to blank.
    blankHalfPartner(row, column);
    Cell c;
    c.bytes = {{lead, 0}};
    c.colour = colour_;
    writeCell(row, column, c);
  } else {
    // Only the halves whose partners lie outside the two cells written.
    if (cells_[index(row, column)].part == CellPart::rightHalf) blankHalfPartner(row, column);
    if (cells_[index(row, column + 1)].part == CellPart::leftHalf) blankHalfPartner(row, column + 1);
    Cell left;
    left.bytes = {{lead, trail}};
    left.part = CellPart::leftHalf;
    left.colour = colour_;
    Cell right = left;
    right.part = CellPart::rightHalf;
    writeCell(row, column, left);
    writeCell(row, column + 1, right);
  }
  cursor_.column = column + characterWidth;
  // After a character in column 80 the cursor would be at 81. It stays at 80, and the flag alone
  // tells a full row from a cursor just placed on its last column.
  if (cursor_.column > width) {
    cursor_.column = width;
    wrapPending_ = true;
  }
}

void TextScreen::writeByte(std::uint8_t byte) {
  // Whatever follows a lead byte is taken as its trail byte, a carriage return included. The held
  // byte outlasts the call, so the two halves may come in separate putChar calls; the character
  // appears with the second.
  if (heldLead_) {
    const std::uint8_t lead = *heldLead_;
    heldLead_.reset();
    writeCharacter(lead, byte, 2);
    return;
  }
  if (isLeadByte(byte)) {
    heldLead_ = byte;
    return;
  }
  // Here a carriage return also moves down a row, unlike in writeConsole.
  if (byte == carriageReturn) {
    advanceLine();
    return;
  }
  writeCharacter(byte, 0, 1);
}

void TextScreen::writeBytes(std::string_view bytes) {
  for (char b : bytes) writeByte(static_cast<std::uint8_t>(b));
}

// --- Operations of the program --------------------------------------------

void TextScreen::clearScreen() {
  for (int row = 1; row <= rows; ++row) blankRow(row, blankColour);
  // The loop blanked row 25 as well, so the key row is drawn anew, in the colour in force.
  if (functionKeyRow_) drawFunctionKeyRow();
  std::fill(plane_.begin(), plane_.end(), std::uint8_t{0});
  ++planeChanges_;
  cursor_ = ScreenPosition{1, 1};
  wrapPending_ = false;
  notify();
}

void TextScreen::positionCursor(std::optional<int> row, std::optional<int> column) {
  // Row 25 can be reached only while it does not hold the function keys. Both arguments are
  // checked before either one moves the cursor.
  const int lastRow = functionKeyRow_ ? windowBottom : rows;
  if (row && (*row < 1 || *row > lastRow)) raiseError(errorNumber::argumentRange);
  if (column && (*column < 1 || *column > width)) raiseError(errorNumber::argumentRange);
  if (row) cursor_.row = *row;
  if (column) cursor_.column = *column;
  // A pending wrap ends; an omitted column keeps the cursor where it is
  // seen, on the last column.
  wrapPending_ = false;
  notify();
}

void TextScreen::setColour(int code) {
  if (code < 0 || code > 31) raiseError(errorNumber::argumentRange);
  colour_ = static_cast<ColourCode>(code);
  notify();
}

void TextScreen::printText(std::string_view text, bool endLine) {
  if (wrapPending_) advanceLine();
  writeBytes(text);
  // A text that fills its row leaves a wrap pending, and this call uses it up: 80 characters from
  // column 1 move the cursor down one row, not two.
  if (endLine) advanceLine();
  notify();
}

void TextScreen::printNumber(Single value, bool endLine) {
  if (wrapPending_) advanceLine();
  writeBytes(numberText(value));
  writeByte(' ');
  if (endLine) advanceLine();
  notify();
}

void TextScreen::printField(Single value) {
  writeBytes(fieldText(value));
  notify();
}

void TextScreen::putChar(std::uint8_t byte) {
  writeByte(byte);
  notify();
}

void TextScreen::newLine() {
  advanceLine();
  notify();
}

void TextScreen::selectScreenMode(int code) {
  constexpr int textWithPlane = 88;  // 80 x 25 text in front of the 640 x 400 plane
  // Only the one mode is accepted, and choosing it changes nothing.
  if (code != textWithPlane) raiseError(errorNumber::argumentRange);
  notify();
}

void TextScreen::setGraphicsPoint(int x, int y) {
  // Points outside the plane are stored too; fillArea tests for them and then fills nothing.
  graphicsX_ = x;
  graphicsY_ = y;
  notify();
}

// Every dot 4-connected to the graphics point through dots that are not of
// the border colour takes the fill colour. Scan-line fill with an explicit
// stack of seeds, so a whole-plane fill needs no deep recursion.
void TextScreen::fillArea(int fillColour, std::optional<int> borderColour) {
  if (fillColour < 0 || fillColour > 7) raiseError(errorNumber::argumentRange);
  if (borderColour && (*borderColour < 0 || *borderColour > 7)) raiseError(errorNumber::argumentRange);
  const auto fill = static_cast<std::uint8_t>(fillColour);
  // Without a border colour, the fill colour itself is the border.
  const auto border = static_cast<std::uint8_t>(borderColour.value_or(fillColour));
  const int x0 = graphicsX_;
  const int y0 = graphicsY_;
  if (x0 < 0 || x0 >= planeWidth || y0 < 0 || y0 >= planeHeight) {
    notify();
    return;
  }
  auto at = [](int x, int y) { return static_cast<std::size_t>(y) * planeWidth + static_cast<std::size_t>(x); };
  // When the fill colour is the border colour a filled dot closes itself;
  // otherwise a filled dot still differs from the border, and visits must be
  // kept apart.
  std::vector<std::uint8_t> visited(fill == border ? 0 : plane_.size(), 0);
  auto open = [&](int x, int y) {
    const std::size_t i = at(x, y);
    return plane_[i] != border && (visited.empty() || visited[i] == 0);
  };
  struct Seed {
    int x, y;
  };
  std::vector<Seed> seeds;
  if (open(x0, y0)) seeds.push_back({x0, y0});
  while (!seeds.empty()) {
    const Seed s = seeds.back();
    seeds.pop_back();
    // A dot can be seeded from more than one span and be filled before its turn comes, so it is
    // tested again.
    if (!open(s.x, s.y)) continue;
    int left = s.x;
    while (left > 0 && open(left - 1, s.y)) --left;
    int right = s.x;
    while (right < planeWidth - 1 && open(right + 1, s.y)) ++right;
    std::fill(plane_.begin() + static_cast<std::ptrdiff_t>(at(left, s.y)),
              plane_.begin() + static_cast<std::ptrdiff_t>(at(right, s.y)) + 1, fill);
    if (!visited.empty()) {
      std::fill(visited.begin() + static_cast<std::ptrdiff_t>(at(left, s.y)),
                visited.begin() + static_cast<std::ptrdiff_t>(at(right, s.y)) + 1, std::uint8_t{1});
    }
    // One seed for each run of open dots above and below is enough, as taking it up fills the run
    // to both ends, even beyond this span. Under a span of 0 to 10 with dots 3 to 5 and 8 to 9
    // open, the seeds are 3 and 8.
    for (int y : {s.y - 1, s.y + 1}) {
      if (y < 0 || y >= planeHeight) continue;
      bool inRun = false;
      for (int x = left; x <= right; ++x) {
        const bool o = open(x, y);
        if (o && !inRun) seeds.push_back({x, y});
        inRun = o;
      }
    }
  }
  // Counted even when the start dot was closed and nothing was filled.
  ++planeChanges_;
  notify();
}

void TextScreen::writeConsole(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    // A carriage return only goes to column 1 and a line feed only moves down, so a new line takes
    // both. While a lead byte is held, either one is its trail byte instead.
    if (!heldLead_ && b == carriageReturn) {
      cursor_.column = 1;
      wrapPending_ = false;
    } else if (!heldLead_ && b == lineFeed) {
      if (cursor_.row >= windowBottom) {
        scrollWindow();
        cursor_.row = windowBottom;
      } else {
        ++cursor_.row;
      }
    } else {
      writeByte(b);
    }
  }
  notify();
}

// --- For the line editor ----------------------------------------------------

void TextScreen::setCursorShown(bool shown) {
  cursorShown_ = shown;
  notify();
}

void TextScreen::setCursorShape(CursorShape shape) {
  cursorShape_ = shape;
  notify();
}

// Ten fields of 8 columns: the key's number, its (empty) label and a blank.
void TextScreen::drawFunctionKeyRow() {
  blankRow(rows, colour_);
  for (int key = 1; key <= 10; ++key) {
    const std::string number = std::to_string(key);
    // Key 1 starts at column 1, key 2 at column 9 and key 10 at column 73, where its digits take
    // columns 73 and 74.
    int column = (key - 1) * 8 + 1;
    for (char digit : number) {
      Cell c;
      c.bytes = {{static_cast<std::uint8_t>(digit), 0}};
      c.colour = colour_;
      writeCell(rows, column++, c);
    }
  }
}

void TextScreen::setFunctionKeyRow(bool shown) {
  // The flag also decides the last row positionCursor accepts and whether clearScreen redraws the
  // keys. What row 25 held before is lost, whether the keys are shown or hidden.
  functionKeyRow_ = shown;
  if (shown) {
    drawFunctionKeyRow();
  } else {
    blankRow(rows, blankColour);
  }
  notify();
}

void TextScreen::ringBell() {
  // A count rather than a flag, so an observer can compare it with the value it saw last.
  ++bellCount_;
  notify();
}

void TextScreen::writeAt(ScreenPosition at, std::uint8_t lead, std::uint8_t trail) {
  const bool doubleByte = isLeadByte(lead);
  const int characterWidth = doubleByte ? 2 : 1;
  // A character that does not fit wholly on the row is dropped. This test also means that
  // writeCharacter cannot wrap or scroll below.
  if (at.row < 1 || at.row > rows || at.column < 1 || at.column + characterWidth - 1 > width) {
    notify();
    return;
  }
  const ScreenPosition saved = cursor_;
  const bool savedWrap = wrapPending_;
  cursor_ = at;
  wrapPending_ = false;
  writeCharacter(lead, doubleByte ? trail : 0, characterWidth);
  // writeCharacter has moved the cursor. The program's own position is put back together with its
  // pending wrap, so its next output goes on where it would have.
  cursor_ = saved;
  wrapPending_ = savedWrap;
  notify();
}

// --- Queries -----------------------------------------------------------------

std::uint8_t TextScreen::planeColourAt(int row, int column) const {
  // The dot at the cell's top left corner stands for the cell: row 2, column 3 reads dot (16, 16).
  return planeDot((column - 1) * cellDotsWide, (row - 1) * cellDotsHigh);
}

std::string TextScreen::rowText(int row) const {
  std::string sjisRow;
  for (int column = 1; column <= width; ++column) {
    const Cell& c = cell(row, column);
    // A right half adds nothing, as the left half before it already gave both bytes.
    if (c.part == CellPart::single) {
      sjisRow.push_back(static_cast<char>(c.bytes[0]));
    } else if (c.part == CellPart::leftHalf) {
      sjisRow.push_back(static_cast<char>(c.bytes[0]));
      sjisRow.push_back(static_cast<char>(c.bytes[1]));
    }
  }
  return toUtf8(sjisRow);
}

}  // namespace vorna
