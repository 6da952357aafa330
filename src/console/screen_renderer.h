#pragma once
// Shows the text screen on a terminal. The renderer keeps a front buffer of
// what the terminal shows and, on every change of the model, sends only the
// cells that differ, in one write. A window scroll is passed on as a scroll
// of the terminal's rows 1..24. Double-width characters are placed with an
// explicit cursor position before and after them, so the grid stays right
// whatever width the terminal gives a character.
//
// Threads: screenChanged comes from the program's thread (the only one that
// changes the model); setTerminalSize from the signal thread; handBack from
// whichever thread ends the program. The renderer guards its own state and
// keeps its own copy of the model, so it never reads the model outside
// screenChanged.

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colour_palette.h"
#include "console/glyph_cache.h"
#include "console/terminal_sink.h"
#include "console/text_screen.h"

namespace vorna {

// What the terminal told of its own defaults when asked at start.
struct TerminalDefaults {
  std::optional<int> cursorShape;       // the DECSCUSR number in force
  std::optional<bool> lightBackground;  // whether its background is light (nullopt: not told)
  bool kitty = false;                   // it is kitty: the notice names kitty's way to open at the size
};

class ScreenRenderer : public ScreenObserver {
 public:
  static constexpr int neededColumns = TextScreen::width;
  static constexpr int neededRows = TextScreen::rows;

  // columns, rows: the terminal's size when the renderer starts.
  // encoding: the terminal's character encoding.
  ScreenRenderer(TerminalSink& sink, ColourMode mode, int columns = neededColumns, int rows = neededRows,
                 TerminalDefaults defaults = {}, TerminalEncoding encoding = TerminalEncoding::utf8);

  void screenChanged(const TextScreen& screen) override;

  // The terminal has a new size. A terminal of 80 x 24 shows rows 1..24 as
  // long as row 25 shows nothing (no character, no reverse cell, not the
  // cursor). Otherwise, smaller than 80 x 25, it shows a notice instead of
  // the screen (size_notice.h) and below it, as far as there is room, the
  // screen's rows up to the cursor row in plain text, so that whatever the
  // program writes meanwhile is seen. Large enough again, the whole screen
  // is drawn at once.
  void setTerminalSize(int columns, int rows);

  // Leaves the terminal to the shell: rows 1..24 keep their text and
  // foreground colours (below) on the terminal's default background, row
  // 25 is blanked, colours and scroll region are reset, the cursor shape
  // goes back to the one the terminal said it had (see composeCursor), and
  // the cursor is shown where the program's cursor stands (at the start of the
  // next row when a wrap is pending). A terminal that cannot hold rows 1..24
  // gets the notice cleared and those rows' text as lines from its top,
  // the shell below them. Later changes of the model are no longer shown.
  //
  // Colours left behind: white goes to the terminal's own foreground, which
  // reads on light and dark backgrounds alike. On a background known to be
  // light, green, cyan and yellow are drawn at half intensity (in the
  // terminal's own eight colours, which have no darker ones, in its own
  // foreground too); on one known to be dark the other colours keep theirs.
  // When nothing told the background, no colour of the program's own is
  // left: every cell in the terminal's own colours (reverse ones in its
  // reverse video), readable on any theme.
  void handBack();

  // For a stop of the program (job control): writes what handBack writes,
  // then shows nothing until resume, while the model copy follows along.
  // A handBack while suspended writes nothing more.
  void suspend();
  // Shows the whole screen again from the model, on a terminal whose
  // contents are unknown (after a stop, whether or not suspend came first).
  void resume();

  // The bytes handBack would write now, without writing them or changing
  // anything: for a handler that must not format while it runs.
  std::string handBackBytes() const;

  // A minimal restore that needs no state, safe to write from an
  // async-signal handler: the scroll region reset (the cursor saved and put
  // back around it, as resetting the region homes the cursor), colours
  // reset, the cursor shown, and a new line so the shell does not start in
  // the middle of the screen's text. The cursor's shape is left as it is.
  static constexpr std::string_view emergencyRestore() {
    return "\x1b"
           "7\x1b[r\x1b"
           "8\x1b[0m\x1b[?25h\x1b[?2004l\r\n";
  }

 private:
  // What one terminal cell shows: a character key (see glyphKey) and the
  // foreground, background and blink attributes packed together.
  struct Shown {
    std::uint32_t glyph = unknownGlyph;
    std::uint16_t attributes = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  static constexpr std::uint32_t unknownGlyph = 0xFFFFFFFFu;
  static constexpr std::size_t cellCount = static_cast<std::size_t>(neededColumns) * neededRows;
  static constexpr int windowRows = TextScreen::windowBottom;

  // What the terminal is in, as far as the renderer knows.
  struct TerminalState {
    std::vector<Shown> front = std::vector<Shown>(cellCount);
    bool cursorKnown = false;
    int cursorRow = 1;
    int cursorColumn = 1;
    bool attributesKnown = false;
    std::uint16_t attributes = 0;
    int cursorVisible = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorShape = -1;    // -1 unknown, else the DECSCUSR number
    bool scrollRegionSet = false;
  };

  // The renderer's copy of the model.
  struct ModelCopy {
    std::array<Cell, cellCount> cells{};
    std::array<std::uint8_t, cellCount> plane{};
    ScreenPosition cursor{};
    bool wrapPending = false;
    bool cursorShown = false;
    CursorShape cursorShape = CursorShape::block;
    bool functionKeyRow = false;
    std::uint32_t bellCount = 0;
    std::uint32_t scrollCount = 0;
  };

  enum class Background : std::uint8_t { plane, terminalDefault };

  // Rows 1..24 fit; row 25 may still not.
  bool fitsWindow() const { return columns_ >= neededColumns && rows_ >= windowRows; }
  bool row25InUse() const;
  bool showsNotice() const { return !fitsWindow() || (rows_ < neededRows && row25InUse()); }
  int shownRows() const { return std::min(rows_, neededRows); }
  void renderLocked(std::uint32_t bells, std::uint32_t scrolls);
  void composeNotice(std::string& out);
  // The text of a row of the model, trailing blanks left off, at most
  // `columns` columns of it.
  std::string rowText(int row, int columns) const;
  void composeTextLines(std::string& out) const;
  void composeFullClear(TerminalState& st, std::string& out) const;
  void composeScroll(TerminalState& st, std::string& out, std::uint32_t scrolls) const;
  // rows: which rows to compare (nullptr: all of rows 1..lastRow).
  void composeCells(TerminalState& st, std::string& out, Background background, int lastRow,
                    const std::array<bool, neededRows + 1>* rows) const;
  // The line editor's block cursor is a steady block, its insert cursor a
  // steady underline. On a terminal that did not tell its own shape, the
  // block is shown in that shape, untouched, so that the shape needs no
  // restoring unless the underline was shown.
  void composeCursor(TerminalState& st, std::string& out);
  // The shape of the model's cursor by the rule above, on the screen and
  // on the notice alike.
  void appendShapeOfModel(TerminalState& st, std::string& out);
  void appendShape(TerminalState& st, std::string& out, int shape);
  void composeShapeRestore(const TerminalState& st, std::string& out) const;
  int handBackForeground(int colour) const;
  void composeHandBack(TerminalState& st, std::string& out) const;
  void drawSingle(TerminalState& st, std::string& out, int row, int column, Shown want, const Glyph& glyph) const;
  void drawWide(TerminalState& st, std::string& out, int row, int column, Shown left, Shown right,
                const Glyph& glyph) const;
  void moveTo(TerminalState& st, std::string& out, int row, int column) const;
  void setAttributes(TerminalState& st, std::string& out, std::uint16_t attributes) const;
  Shown shownOf(std::size_t i, Background background) const;
  const Glyph& glyphOf(const Cell& cell) const;

  mutable std::mutex mutex_;
  TerminalSink& sink_;
  const ColourMode mode_;
  const TerminalDefaults defaults_;
  // Whether a cursor shape was ever sent, so that one must be restored.
  bool shapeSent_ = false;
  int columns_;
  int rows_;
  TerminalState state_;
  ModelCopy model_;
  bool haveModel_ = false;
  bool fullRepaintPending_ = true;
  bool noticeShown_ = false;
  // What the notice shows: the bytes of each terminal row, and the cursor.
  std::vector<std::string> noticeRows_;
  std::string noticeCursor_;
  bool handedBack_ = false;
  bool suspended_ = false;
  std::uint32_t seenBells_ = 0;
  std::uint32_t seenScrolls_ = 0;
  std::uint32_t seenPlaneChanges_ = 0;
  // Rows (by number) whose model copy changed since they were last compared
  // with the front buffer.
  std::array<bool, neededRows + 1> staleRows_{};
  mutable GlyphCache glyphs_;
  std::string out_;
};

}  // namespace vorna
