#pragma once
// The program's one character screen: 80 x 25 cells of Shift-JIS characters
// with colour codes, a cursor with pending wrap, the scrolling window of rows
// 1..24, and the graphics plane behind the text.
//
// Pending wrap: a character written into column 80 leaves the cursor on
// column 80 with wrapPending() set. Nothing moves yet; the next printable
// character (or printed item) first goes to the start of the next row, and
// a new line from this state advances one row only. Placing the cursor or a
// carriage return clears it. The model is pure; every
// public operation that changes it notifies the observer before returning,
// which is what makes screen output immediate.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/single.h"

namespace vorna {

struct ScreenPosition {
  int row = 1;     // 1..25
  int column = 1;  // 1..80
  friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

// Bits 0..2 colour (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 yellow, 7 white), bit 3 reverse, bit 4 blink.
using ColourCode = std::uint8_t;

enum class CellPart : std::uint8_t { single, leftHalf, rightHalf };

struct Cell {
  // single: bytes[0] is the character. leftHalf / rightHalf: bytes hold the
  // lead and trail byte of the double-byte character in both halves.
  std::array<std::uint8_t, 2> bytes{{' ', 0}};
  CellPart part = CellPart::single;
  ColourCode colour = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { block, lowerHalf };

class TextScreen;

class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // The model has changed; show it before returning.
  virtual void screenChanged(const TextScreen& screen) = 0;
};

class TextScreen {
 public:
  static constexpr int width = 80;
  static constexpr int rows = 25;
  static constexpr int windowTop = 1;
  static constexpr int windowBottom = 24;
  static constexpr int planeWidth = 640;
  static constexpr int planeHeight = 400;

  TextScreen();

  void setObserver(ScreenObserver* observer) { observer_ = observer; }

  // --- Operations of the program ---------------------------------------
  void clearScreen();
  // Error 5 for a row outside 1..25 (1..24 while the function-key row is
  // shown) or a column outside 1..80; an omitted value keeps its value.
  void positionCursor(std::optional<int> row, std::optional<int> column);
  // Error 5 outside 0..31.
  void setColour(int code);
  void printText(std::string_view text, bool endLine);
  void printNumber(Single value, bool endLine);
  void printField(Single value);  // the field "#####"
  void putChar(std::uint8_t byte);
  void newLine();
  // Only 88 (the mode in force) is accepted; anything else is error 5.
  void selectScreenMode(int code);
  void setGraphicsPoint(int x, int y);
  void fillArea(int fillColour, std::optional<int> borderColour);

  // Console output as the operating system writes it (error reports, the
  // break message and the closing prompt): CR returns to column 1, LF moves
  // down a row (scrolling at the window bottom); other bytes as putChar.
  void writeConsole(std::string_view bytes);

  // --- For the line editor ---------------------------------------------
  void setCursorShown(bool shown);
  void setCursorShape(CursorShape shape);
  // The function-key label row on row 25; while shown, row 25 is not
  // available to positionCursor.
  void setFunctionKeyRow(bool shown);
  void ringBell();
  // Writes a character at a cell without moving the cursor or wrapping,
  // for the editor's echo and the function-key labels. lead is a single-byte
  // character (trail unused) or the lead byte of a double-byte character; the
  // half-overwrite rule applies. A character that does not fit there (a
  // double-byte one at column 80, a cell off the grid) is not written.
  void writeAt(ScreenPosition at, std::uint8_t lead, std::uint8_t trail);

  // --- Queries ---------------------------------------------------------
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  ScreenPosition cursor() const { return cursor_; }
  bool wrapPending() const { return wrapPending_; }
  ColourCode colour() const { return colour_; }
  bool cursorShown() const { return cursorShown_; }
  CursorShape cursorShape() const { return cursorShape_; }
  bool functionKeyRow() const { return functionKeyRow_; }
  std::uint32_t bellCount() const { return bellCount_; }
  // Grows by one for every scroll of the window (rows 1..24 up by one row);
  // never goes back. A presenter compares it with the value it last saw.
  std::uint32_t scrollCount() const { return scrollCount_; }
  // Grows whenever the graphics plane may have changed (clear, fill).
  std::uint32_t planeChanges() const { return planeChanges_; }
  // The plane's colour behind a cell (the colour of its top-left dot).
  std::uint8_t planeColourAt(int row, int column) const;
  std::uint8_t planeDot(int x, int y) const {
    return plane_[static_cast<std::size_t>(y) * planeWidth + static_cast<std::size_t>(x)];
  }

  // One line per row: the row's text in UTF-8 (a double-byte character
  // once, at its left half), trailing blanks kept. For tests and debugging.
  std::string rowText(int row) const;

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * width + static_cast<std::size_t>(column - 1);
  }
  void notify();
  // The steps behind the public operations; they change the model without
  // telling the observer.
  void writeByte(std::uint8_t byte);
  void writeCharacter(std::uint8_t lead, std::uint8_t trail, int width);
  void writeCell(int row, int column, Cell cell);
  void blankHalfPartner(int row, int column);
  void advanceLine();
  void scrollWindow();
  void blankRow(int row, ColourCode colour);
  void drawFunctionKeyRow();
  void writeBytes(std::string_view bytes);

  std::vector<Cell> cells_;
  std::vector<std::uint8_t> plane_;
  ScreenPosition cursor_{};
  bool wrapPending_ = false;  // see the top of this file
  int graphicsX_ = 0;         // the starting point of the next fill
  int graphicsY_ = 0;
  ColourCode colour_ = 7;
  std::optional<std::uint8_t> heldLead_;
  bool cursorShown_ = false;
  CursorShape cursorShape_ = CursorShape::block;
  bool functionKeyRow_ = false;
  std::uint32_t bellCount_ = 0;
  std::uint32_t scrollCount_ = 0;
  std::uint32_t planeChanges_ = 0;
  ScreenObserver* observer_ = nullptr;
  int batchDepth_ = 0;
  friend class ScreenBatch;
};

// Groups several operations into one notification (the observer is told
// once, when the outermost batch ends). Used by the line editor to re-show a
// line with one update.
class ScreenBatch {
 public:
  explicit ScreenBatch(TextScreen& screen) : screen_(screen) { ++screen_.batchDepth_; }
  ~ScreenBatch() {
    if (--screen_.batchDepth_ == 0) screen_.notify();
  }
  ScreenBatch(const ScreenBatch&) = delete;
  ScreenBatch& operator=(const ScreenBatch&) = delete;

 private:
  TextScreen& screen_;
};

}  // namespace vorna
