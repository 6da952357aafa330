#include "console/screen_renderer.h"

#include <algorithm>

#include "console/size_notice.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

constexpr int width = TextScreen::width;
constexpr int windowBottom = TextScreen::windowBottom;
constexpr std::uint32_t maxBellsPerUpdate = 3;

// Five bits each for the foreground and background (see colour_palette.h),
// one for blink, one for reverse video (only left behind at the hand-back,
// in the terminal's own colours).
constexpr std::uint16_t pack(int foreground, int background, bool blink, bool reverse = false) {
  return static_cast<std::uint16_t>(foreground | (background << 5) | (blink ? 0x400 : 0) | (reverse ? 0x800 : 0));
}
constexpr int foregroundOf(std::uint16_t a) { return a & 0x1F; }
constexpr int backgroundOf(std::uint16_t a) { return (a >> 5) & 0x1F; }
constexpr bool blinkOf(std::uint16_t a) { return (a & 0x400) != 0; }
constexpr bool reverseOf(std::uint16_t a) { return (a & 0x800) != 0; }
constexpr std::uint16_t terminalDefaults = pack(defaultColour, defaultColour, false);

// Identifies what a cell shows, so that two cells can be compared without their glyphs. The tag
// above bit 15 keeps the halves apart from each other and from single bytes: the bytes 0x82 0xA0
// give 0x182A0 for the left half and 0x282A0 for the right.
std::uint32_t glyphKey(const Cell& c) {
  const std::uint32_t pair = static_cast<std::uint32_t>(c.bytes[0]) << 8 | c.bytes[1];
  switch (c.part) {
    case CellPart::single: return c.bytes[0];
    case CellPart::leftHalf: return 1u << 16 | pair;
    case CellPart::rightHalf: return 2u << 16 | pair;
  }
  return c.bytes[0];
}

// Rows and columns count from 1, the index from 0: row 2, column 1 is 80. A row one past the last
// one wanted serves as the end of a range.
std::size_t at(int row, int column) {
  return static_cast<std::size_t>(row - 1) * width + static_cast<std::size_t>(column - 1);
}

void appendInt(std::string& out, int n) { out += std::to_string(n); }

// Parameters left out count as 1, so row 1, column 1 needs just ESC [ H and row 5, column 1 needs
// ESC [ 5 H.
void appendCup(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) {
    appendInt(out, row);
    if (column != 1) {
      out.push_back(';');
      appendInt(out, column);
    }
  }
  out.push_back('H');
}

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalSink& sink, ColourMode mode, int columns, int rows, TerminalDefaults defaults,
                               TerminalEncoding encoding)
    : sink_(sink), mode_(mode), defaults_(defaults), columns_(columns), rows_(rows), glyphs_(encoding) {}

// --- Entry points -------------------------------------------------------------

void ScreenRenderer::screenChanged(const TextScreen& screen) {
  std::lock_guard lock(mutex_);
  if (handedBack_) return;
  for (int row = 1; row <= TextScreen::rows; ++row) {
    bool changed = false;
    for (int column = 1; column <= width; ++column) {
      Cell& copy = model_.cells[at(row, column)];
      const Cell& now = screen.cell(row, column);
      if (!(copy == now)) {
        copy = now;
        changed = true;
      }
    }
    if (changed) staleRows_[static_cast<std::size_t>(row)] = true;
  }
  // The plane colour is the background of cells that did not change themselves, so a plane change
  // makes all rows stale.
  if (!haveModel_ || screen.planeChanges() != seenPlaneChanges_) {
    seenPlaneChanges_ = screen.planeChanges();
    for (int row = 1; row <= TextScreen::rows; ++row) {
      for (int column = 1; column <= width; ++column) {
        model_.plane[at(row, column)] = screen.planeColourAt(row, column);
      }
    }
    staleRows_.fill(true);
  }
  model_.cursor = screen.cursor();
  model_.wrapPending = screen.wrapPending();
  model_.cursorShown = screen.cursorShown();
  model_.cursorShape = screen.cursorShape();
  model_.functionKeyRow = screen.functionKeyRow();
  model_.bellCount = screen.bellCount();
  model_.scrollCount = screen.scrollCount();
  // The first call takes the counters as its starting point, so bells and scrolls from before it
  // are not replayed.
  if (!haveModel_) {
    haveModel_ = true;
    seenBells_ = model_.bellCount;
    seenScrolls_ = model_.scrollCount;
  }
  const std::uint32_t bells = model_.bellCount - seenBells_;
  const std::uint32_t scrolls = model_.scrollCount - seenScrolls_;
  seenBells_ = model_.bellCount;
  seenScrolls_ = model_.scrollCount;
  // While suspended, the model and the seen counters still move on. Bells rung meanwhile are
  // dropped, and resume draws the model as it then stands.
  if (!suspended_) renderLocked(bells, scrolls);
}

void ScreenRenderer::setTerminalSize(int columns, int rows) {
  std::lock_guard lock(mutex_);
  // Even an unchanged size repaints: a shrink and a grow that arrive as one
  // resize signal leave a terminal that has reflowed or cleared its cells.
  columns_ = columns;
  rows_ = rows;
  // Terminals reflow or clear on a resize and may drop the scroll region:
  // nothing shown can be trusted any more.
  fullRepaintPending_ = true;
  // A notice that is on the screen has to be composed from scratch too, as its recorded rows no
  // longer hold.
  noticeShown_ = false;
  state_ = TerminalState{};
  if (handedBack_ || suspended_ || !haveModel_) return;
  renderLocked(0, 0);
}

void ScreenRenderer::handBack() {
  std::lock_guard lock(mutex_);
  if (handedBack_) return;
  // From here on screenChanged, setTerminalSize and resume write nothing, so the handed back
  // terminal is not drawn over.
  handedBack_ = true;
  if (suspended_) return;  // the terminal is the shell's already
  out_.clear();
  composeHandBack(state_, out_);
  sink_.write(out_);
}

void ScreenRenderer::suspend() {
  std::lock_guard lock(mutex_);
  if (handedBack_ || suspended_) return;
  out_.clear();
  composeHandBack(state_, out_);
  suspended_ = true;
  sink_.write(out_);
}

void ScreenRenderer::resume() {
  std::lock_guard lock(mutex_);
  if (handedBack_) return;
  suspended_ = false;
  fullRepaintPending_ = true;
  noticeShown_ = false;
  // The shell may have changed anything in the meantime, so the record is forgotten and the next
  // update starts with a full clear.
  state_ = TerminalState{};
  if (haveModel_) renderLocked(0, 0);
}

std::string ScreenRenderer::handBackBytes() const {
  std::lock_guard lock(mutex_);
  // Works on a copy of the record and a string of its own, so asking for the bytes leaves the
  // renderer as it was.
  TerminalState copy = state_;
  std::string out;
  composeHandBack(copy, out);
  return out;
}

// --- Composing an update ---------------------------------------------------------

void ScreenRenderer::renderLocked(std::uint32_t bells, std::uint32_t scrolls) {
  out_.clear();
  if (showsNotice()) {
    composeNotice(out_);
  } else {
    noticeShown_ = false;
    // A full clear makes any scroll pointless, since all rows are then drawn from the model.
    if (fullRepaintPending_) {
      composeFullClear(state_, out_);
      fullRepaintPending_ = false;
      staleRows_.fill(true);
    } else if (scrolls > 0) {
      composeScroll(state_, out_, scrolls);
      // Marking rows 1 to 24 just has them compared again; cells that the scroll brought to the
      // right place match the record and are not sent.
      std::fill(staleRows_.begin() + 1, staleRows_.begin() + windowBottom + 1, true);
    }
    composeCells(state_, out_, Background::plane, shownRows(), &staleRows_);
    staleRows_.fill(false);
    composeCursor(state_, out_);
  }
  // Many bells in one update sound as three at most.
  out_.append(std::min(bells, maxBellsPerUpdate), '\a');
  if (!out_.empty()) sink_.write(out_);
}

// Row 25 counts as used when the shown cursor is on it or a cell would be visible: half of a wide
// character, a glyph other than a blank, or a blank in reverse (colour bit 8).
bool ScreenRenderer::row25InUse() const {
  const int row = TextScreen::rows;
  if (model_.cursorShown && model_.cursor.row == row) return true;
  for (int column = 1; column <= width; ++column) {
    const Cell& c = model_.cells[at(row, column)];
    if (c.part != CellPart::single || glyphOf(c).text() != " " || (c.colour & 8) != 0) return true;
  }
  return false;
}

// Gives a row as terminal text without its trailing blanks; a blank row gives the empty string.
// The first pass finds the last column in use, the second joins the glyphs. A wide character
// counts as one glyph over two columns; if its right half lies beyond the limit, a blank stands in
// for it.
std::string ScreenRenderer::rowText(int row, int columns) const {
  const int end = std::min(columns, width);
  int last = 0;
  for (int column = 1; column <= end; ++column) {
    const Cell& c = model_.cells[at(row, column)];
    if (c.part != CellPart::single || c.bytes[0] != ' ') last = column;
  }
  std::string text;
  for (int column = 1; column <= last; ++column) {
    const Cell& c = model_.cells[at(row, column)];
    if (c.part == CellPart::single) {
      text += glyphOf(c).text();
    } else if (c.part == CellPart::leftHalf && column < end &&
               model_.cells[at(row, column + 1)].part == CellPart::rightHalf) {
      text += glyphOf(c).text();
      ++column;
    } else {
      text.push_back(' ');  // a half without its partner, or cut off at the edge
    }
  }
  return text;
}

// Only the rows whose bytes changed are written again, each erased first
// (an erase after a character in the last column would take that
// character with it).
void ScreenRenderer::composeNotice(std::string& out) {
  if (!noticeShown_) {
    state_ = TerminalState{};
    out += "\x1b[0m\x1b[r\x1b[?25l\x1b[H\x1b[2J";
    noticeRows_.clear();
    noticeCursor_.clear();
    noticeShown_ = true;
    fullRepaintPending_ = true;
  }
  std::vector<std::string> rows;
  // 80 x 24 runs the quiz while row 25 shows nothing: that is the size
  // asked for, and 80 x 25 only while row 25 is in use.
  const int rowsNeeded = row25InUse() ? neededRows : windowRows;
  SizeNoticeFacts facts{neededColumns,         rowsNeeded,     columns_, rows_, fitsWindow() && row25InUse(),
                        model_.functionKeyRow, defaults_.kitty};
  std::vector<std::string> lines = sizeNoticeLines(facts);
  // On a very small terminal the rows up to the cursor (room for an error
  // report and the closing prompt) come before the notice's later lines.
  constexpr int tailRows = 6;
  const int noticeRows = rows_ - 1 - tailRows;
  if (noticeRows > 0 && static_cast<int>(lines.size()) > noticeRows) lines.resize(static_cast<std::size_t>(noticeRows));
  for (const std::string& line : lines) {
    std::string shown;
    for (std::size_t i = 0; i < line.size();) {
      const auto lead = static_cast<std::uint8_t>(line[i]);
      const bool twoBytes = isLeadByte(lead) && i + 1 < line.size();
      shown += twoBytes ? glyphs_.doubleByte(lead, static_cast<std::uint8_t>(line[i + 1])).text()
                        : glyphs_.single(lead).text();
      i += twoBytes ? 2 : 1;
    }
    rows.push_back(std::move(shown));
  }
  // Below an empty row, the screen's last rows up to the cursor.
  std::string cursor = "\x1b[?25l";
  const int room = rows_ - static_cast<int>(rows.size()) - 1;
  if (room > 0) {
    rows.emplace_back();
    const int last = std::clamp(model_.cursor.row, 1, TextScreen::rows);
    const int first = std::max(1, last - room + 1);
    const int top = static_cast<int>(rows.size()) + 1;  // the terminal row of the first
    for (int row = first; row <= last; ++row) rows.push_back(rowText(row, columns_));
    const int column = model_.cursor.column;
    if (model_.cursorShown && model_.cursor.row >= first && column <= columns_) {
      cursor.clear();
      appendCup(cursor, top + model_.cursor.row - first, column);
      appendShapeOfModel(state_, cursor);
      cursor += "\x1b[?25h";
    }
  }
  rows.resize(std::min(rows.size(), static_cast<std::size_t>(std::max(rows_, 0))));
  bool changed = false;
  for (std::size_t i = 0; i < std::max(rows.size(), noticeRows_.size()); ++i) {
    const std::string* now = i < rows.size() ? &rows[i] : nullptr;
    if (i < noticeRows_.size() && now != nullptr && noticeRows_[i] == *now) continue;
    appendCup(out, static_cast<int>(i) + 1, 1);
    out += "\x1b[K";
    if (now != nullptr) out += *now;
    changed = true;
  }
  if (changed || cursor != noticeCursor_) out += cursor;
  noticeRows_ = std::move(rows);
  noticeCursor_ = std::move(cursor);
}

// The text of rows 1..24 as lines, from the first row that holds any to
// the last.
void ScreenRenderer::composeTextLines(std::string& out) const {
  // 0 stands for no row with text found yet; if it stays 0, nothing is written. Blank rows between
  // the first and the last are kept as empty lines.
  int first = 0;
  int last = 0;
  for (int row = 1; row <= windowBottom; ++row) {
    if (rowText(row, width).empty()) continue;
    if (first == 0) first = row;
    last = row;
  }
  for (int row = first; first != 0 && row <= last; ++row) {
    out += rowText(row, width);
    out += "\r\n";
  }
}

// Everything the terminal shows is cleared to its default background,
// which is also what lies beyond column 80 and row 25 of a larger terminal.
void ScreenRenderer::composeFullClear(TerminalState& st, std::string& out) const {
  // A clear leaves cursor shape, visibility and scroll region alone, so what is known of them is
  // carried over while the cells and the cursor position are forgotten.
  const int shape = st.cursorShape;
  const int visible = st.cursorVisible;
  const bool region = st.scrollRegionSet;
  st = TerminalState{};
  st.cursorShape = shape;
  st.cursorVisible = visible;
  st.scrollRegionSet = region;
  // The attributes are reset first because many terminals fill cleared cells with the current
  // background.
  out += "\x1b[0m\x1b[2J";
  st.attributesKnown = true;
  st.attributes = terminalDefaults;
}

// The window's rows move up on the terminal as they did in the model; the
// rows that come in at the bottom are drawn afresh by the cell pass.
void ScreenRenderer::composeScroll(TerminalState& st, std::string& out, std::uint32_t scrolls) const {
  // For 3 scrolls, rows 4 to 24 move to rows 1 to 21, on the terminal and in st.front, and rows 22
  // to 24 are reset in the record. From 24 scrolls on no old row survives, so no scroll is sent
  // and the whole window is reset.
  const int lines = static_cast<int>(std::min<std::uint32_t>(scrolls, windowBottom));
  if (lines < windowBottom) {
    if (!st.scrollRegionSet) {
      out += "\x1b[1;24r";
      st.scrollRegionSet = true;
      st.cursorKnown = false;  // setting the region homes the cursor
    }
    // The rows scrolled in take the current background; beyond column 80
    // that must be the terminal's own.
    if (columns_ > width) setAttributes(st, out, terminalDefaults);
    out += "\x1b[";
    if (lines > 1) appendInt(out, lines);
    out.push_back('S');
    const auto first = st.front.begin();
    // The target lies before the source, so the overlapping ranges are moved correctly from front
    // to back.
    std::move(first + static_cast<std::ptrdiff_t>(at(1 + lines, 1)),
              first + static_cast<std::ptrdiff_t>(at(windowBottom + 1, 1)), first);
  }
  std::fill(st.front.begin() + static_cast<std::ptrdiff_t>(at(windowBottom - lines + 1, 1)),
            st.front.begin() + static_cast<std::ptrdiff_t>(at(windowBottom + 1, 1)), Shown{});
}

ScreenRenderer::Shown ScreenRenderer::shownOf(std::size_t i, Background background) const {
  const Cell& c = model_.cells[i];
  const int colour = background == Background::plane ? c.colour & 7 : handBackForeground(c.colour & 7);
  const int behind = background == Background::plane ? model_.plane[i] : defaultColour;
  const bool reverse = (c.colour & 8) != 0;
  const bool blink = (c.colour & 16) != 0;
  if (background == Background::terminalDefault && !defaults_.lightBackground) {
    return Shown{glyphKey(c), pack(defaultColour, defaultColour, blink, reverse)};
  }
  return Shown{glyphKey(c), reverse ? pack(behind, colour, blink) : pack(colour, behind, blink)};
}

const Glyph& ScreenRenderer::glyphOf(const Cell& cell) const {
  if (cell.part == CellPart::single) return glyphs_.single(cell.bytes[0]);
  return glyphs_.doubleByte(cell.bytes[0], cell.bytes[1]);
}

// Draws the cells that differ from st.front in rows 1 to lastRow, or just in the flagged ones if
// rows is given. A wide character is drawn whole when either half differs, and its right half is
// then passed over.
void ScreenRenderer::composeCells(TerminalState& st, std::string& out, Background background, int lastRow,
                                  const std::array<bool, neededRows + 1>* rows) const {
  for (int row = 1; row <= lastRow; ++row) {
    if (rows != nullptr && !(*rows)[static_cast<std::size_t>(row)]) continue;
    for (int column = 1; column <= width; ++column) {
      const std::size_t i = at(row, column);
      const Cell& c = model_.cells[i];
      const Shown want = shownOf(i, background);
      if (c.part == CellPart::leftHalf && column < width) {
        const Shown right = shownOf(i + 1, background);
        if (st.front[i] != want || st.front[i + 1] != right) drawWide(st, out, row, column, want, right, glyphOf(c));
        ++column;
      } else if (c.part == CellPart::single) {
        if (st.front[i] != want) drawSingle(st, out, row, column, want, glyphOf(c));
      } else if (st.front[i] != want) {
        // A half without its partner cannot be drawn; show a blank there.
        drawSingle(st, out, row, column, want, glyphs_.single(' '));
      }
    }
  }
}

void ScreenRenderer::drawSingle(TerminalState& st, std::string& out, int row, int column, Shown want,
                                const Glyph& glyph) const {
  moveTo(st, out, row, column);
  setAttributes(st, out, want.attributes);
  out += glyph.text();
  st.front[at(row, column)] = want;
  // After the last column the terminal's cursor waits to wrap (or, on a
  // wider terminal, stands beyond the screen): position it afresh.
  if (column < width) {
    // The next cell in the row then needs no positioning: moveTo finds the cursor already there.
    st.cursorColumn = column + 1;
  } else {
    st.cursorKnown = false;
  }
}

void ScreenRenderer::drawWide(TerminalState& st, std::string& out, int row, int column, Shown left, Shown right,
                              const Glyph& glyph) const {
  st.cursorKnown = false;  // never trust a position reached over a wide character
  moveTo(st, out, row, column);
  setAttributes(st, out, left.attributes);
  // Erases both cells first, without moving the cursor, so a glyph that the terminal draws one
  // column wide leaves nothing old beside it.
  if (glyph.mayBeNarrow) out += "\x1b[2X";
  out += glyph.text();
  st.front[at(row, column)] = left;
  st.front[at(row, column + 1)] = right;
  st.cursorKnown = false;
}

// Picks a short way to the place: nothing if the cursor is there, a relative move to the right
// within the row (column 10 to 14 is ESC [ 4 C, a single step ESC [ C), otherwise an absolute
// position.
void ScreenRenderer::moveTo(TerminalState& st, std::string& out, int row, int column) const {
  if (st.cursorKnown && st.cursorRow == row) {
    if (st.cursorColumn == column) return;
    if (st.cursorColumn < column) {
      out += "\x1b[";
      if (column - st.cursorColumn > 1) appendInt(out, column - st.cursorColumn);
      out.push_back('C');
      st.cursorColumn = column;
      return;
    }
  }
  appendCup(out, row, column);
  st.cursorKnown = true;
  st.cursorRow = row;
  st.cursorColumn = column;
}

void ScreenRenderer::setAttributes(TerminalState& st, std::string& out, std::uint16_t a) const {
  if (st.attributesKnown && st.attributes == a) return;
  std::string params;
  auto separate = [&] {
    if (!params.empty()) params.push_back(';');
  };
  const bool all = !st.attributesKnown;
  if (all) params += "0";
  if (all ? blinkOf(a) : blinkOf(a) != blinkOf(st.attributes)) {
    separate();
    params += blinkOf(a) ? "5" : "25";
  }
  if (all ? reverseOf(a) : reverseOf(a) != reverseOf(st.attributes)) {
    separate();
    params += reverseOf(a) ? "7" : "27";
  }
  if (all || foregroundOf(a) != foregroundOf(st.attributes)) {
    separate();
    appendForeground(params, foregroundOf(a), mode_);
  }
  if (all || backgroundOf(a) != backgroundOf(st.attributes)) {
    separate();
    appendBackground(params, backgroundOf(a), mode_);
  }
  out += "\x1b[";
  out += params;
  out.push_back('m');
  st.attributesKnown = true;
  st.attributes = a;
}

void ScreenRenderer::composeCursor(TerminalState& st, std::string& out) {
  if (!model_.cursorShown) {
    if (st.cursorVisible != 0) out += "\x1b[?25l";
    st.cursorVisible = 0;
    return;
  }
  // Drawing may have left the cursor anywhere, so it is put in place before it is made visible.
  moveTo(st, out, model_.cursor.row, model_.cursor.column);
  appendShapeOfModel(st, out);
  if (st.cursorVisible != 1) out += "\x1b[?25h";
  st.cursorVisible = 1;
}

// Block is requested outright only when the terminal's own shape is known. Otherwise the terminal
// keeps its shape until an underline has been sent, after which 0 asks for its default again.
void ScreenRenderer::appendShapeOfModel(TerminalState& st, std::string& out) {
  if (model_.cursorShape != CursorShape::block) {
    appendShape(st, out, 4);  // steady underline
  } else if (defaults_.cursorShape) {
    appendShape(st, out, 2);  // steady block
  } else if (shapeSent_) {
    appendShape(st, out, 0);  // the terminal's own shape again
  }
}

void ScreenRenderer::appendShape(TerminalState& st, std::string& out, int shape) {
  if (st.cursorShape == shape) return;
  out += "\x1b[";
  appendInt(out, shape);
  out += " q";
  st.cursorShape = shape;
  shapeSent_ = true;
}

void ScreenRenderer::composeShapeRestore(const TerminalState& st, std::string& out) const {
  const int shape = defaults_.cursorShape.value_or(0);
  // Nothing to undo if no shape was sent or the wanted one is already set.
  if (!shapeSent_ || st.cursorShape == shape) return;
  out += "\x1b[";
  appendInt(out, shape);
  out += " q";
}

int ScreenRenderer::handBackForeground(int colour) const {
  if (colour == 7 || !defaults_.lightBackground) return defaultColour;
  const bool pale = colour == 2 || colour == 3 || colour == 6;  // green, cyan, yellow
  if (pale && *defaults_.lightBackground) {
    return mode_ == ColourMode::ansi8 ? defaultColour : darkerColour(colour);
  }
  return colour;
}

// Composes the bytes that return the terminal to the shell. Without a model this is just the shape
// and emergencyRestore(). If the window fits, rows 1 to 24 are redrawn in place on the default
// background; otherwise the terminal is cleared and the text printed as lines.
void ScreenRenderer::composeHandBack(TerminalState& st, std::string& out) const {
  if (!haveModel_) {
    composeShapeRestore(st, out);
    out += emergencyRestore();
    return;
  }
  const bool inPlace = fitsWindow();
  if (inPlace) {
    // While a full repaint is pending the record does not describe the terminal, so it is cleared
    // before cells are compared.
    if (fullRepaintPending_) composeFullClear(st, out);
    composeCells(st, out, Background::terminalDefault, windowBottom, nullptr);
    // Row 25 goes blank rather than keeping what the program put there.
    for (int column = 1; rows_ >= neededRows && column <= width; ++column) {
      const Shown blank{' ', terminalDefaults};
      if (st.front[at(TextScreen::rows, column)] != blank)
        drawSingle(st, out, TextScreen::rows, column, blank, glyphs_.single(' '));
    }
  }
  // The region goes before any line feed below, so that a line feed on the last row scrolls the
  // whole terminal. As this homes the cursor, the positions that follow are absolute.
  out += "\x1b[0m\x1b[r";
  composeShapeRestore(st, out);
  if (!inPlace) {
    // Resetting the region has homed the cursor.
    out += "\x1b[2J";
    composeTextLines(out);
  } else {
    const ScreenPosition cursor = model_.cursor;
    // A cursor on row 25 of a 24-row terminal goes to row 24, and the line feed opens a fresh row
    // below the text.
    if (cursor.row > rows_) {
      appendCup(out, rows_, 1);
      out.push_back('\n');
    } else if (model_.wrapPending) {
      appendCup(out, cursor.row, 1);
      out.push_back('\n');  // the next row, scrolling the terminal when there is none
    } else {
      appendCup(out, cursor.row, cursor.column);
    }
  }
  out += "\x1b[?25h";
}

}  // namespace vorna
