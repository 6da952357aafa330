#pragma once
// The test suite's one terminal emulator (libvterm): feed it bytes and read
// back what a user's terminal would show. The renderer tests feed it the
// renderer's bytes directly; PtyTerminal feeds it what the real program
// writes to a pseudo-terminal.

#include <vterm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorna::test {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct ViewCell {
  char32_t ch = 0;   // 0 for an empty cell, 0xFFFFFFFF for a wide character's right half
  std::string text;  // every character of the cell in UTF-8 ("" for an empty cell)
  int width = 1;
  bool defaultForeground = false;
  bool defaultBackground = false;
  bool indexedForeground = false;
  bool indexedBackground = false;
  int foregroundIndex = -1;
  int backgroundIndex = -1;
  std::uint8_t fr = 0, fg = 0, fb = 0;  // RGB as sent (true colour)
  std::uint8_t br = 0, bg = 0, bb = 0;
  Rgb foreground;  // resolved to RGB through the emulator's palette
  Rgb background;
  bool blink = false;
  bool reverse = false;
};

class VTermView {
 public:
  VTermView(int rows, int columns);
  ~VTermView();
  VTermView(const VTermView&) = delete;
  VTermView& operator=(const VTermView&) = delete;

  // The emulator's answers to queries (cursor position, device attributes),
  // which a real terminal sends back as input.
  void onReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }
  // Answers the question for the background colour (OSC 11), which
  // libvterm leaves unanswered, with this colour, as terminals do.
  void answerBackground(Rgb colour);

  // In pieces: libvterm works on its stack in proportion to one input.
  void feed(std::string_view bytes);
  void resize(int rows, int columns);

  // row and column counted from 1; outside the grid an empty cell.
  ViewCell cell(int row, int column) const;

  // The cursor, counted from 1.
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The palette entry for an ANSI colour index 0..15.
  Rgb paletteColour(int index) const;

  // Row text in UTF-8 (empty cells as blanks, right halves skipped, first
  // character of each cell only).
  std::string rowText(int row) const;

  static void appendUtf8(std::string& out, char32_t cp);

 private:
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  std::function<void(std::string_view)> reply_;
  // libvterm's callbacks for what it leaves unanswered, whose type differs
  // between its releases (vterm_view.cpp).
  struct Fallbacks;
  std::unique_ptr<Fallbacks> fallbacks_;
  Rgb background_;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  int bells_ = 0;
};

}  // namespace vorna::test
