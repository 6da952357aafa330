/*
 * Bytes given to the view go through libvterm's parser into libvterm's own screen, and cells are
 * read from there on demand, so no copy of the screen is kept here. Cursor position, visibility,
 * shape and bell count travel the other way: libvterm reports them through callbacks while it
 * takes input, and the view stores the latest state for its getters. Rows and columns count from 1
 * outside and from 0 inside libvterm.
 */
#pragma once
// An in-process terminal emulator (libvterm) for the renderer tests: feed it
// the renderer's bytes and read back what a user's terminal would show.

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorna::test {

struct ViewCell {
  char32_t ch = 0;  // 0 for an empty cell, 0xFFFFFFFF for a wide character's right half
  int width = 1;
  bool defaultForeground = false;
  bool defaultBackground = false;
  bool indexedForeground = false;
  bool indexedBackground = false;
  int foregroundIndex = -1;
  int backgroundIndex = -1;
  std::uint8_t fr = 0, fg = 0, fb = 0;  // RGB as sent (true colour)
  std::uint8_t br = 0, bg = 0, bb = 0;
  bool blink = false;
};

class VTermView {
 public:
  VTermView(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    // Set before the reset below, which picks the character decoding by this mode.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_ = VTermScreenCallbacks{};
    callbacks_.movecursor = [](VTermPos pos, VTermPos, int, void* user) {
      static_cast<VTermView*>(user)->cursor_ = pos;
      return 1;
    };
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<VTermView*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
      return 1;
    };
    callbacks_.bell = [](void* user) {
      ++static_cast<VTermView*>(user)->bells_;
      return 1;
    };
    // libvterm keeps both pointers, so the table must be a member that outlives this call and the
    // view must stay at one address. Registering before the reset lets the reset's own reports
    // arrive.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  // Frees the screen too, which belongs to the terminal.
  ~VTermView() { vterm_free(vt_); }
  VTermView(const VTermView&) = delete;
  VTermView& operator=(const VTermView&) = delete;

  // In pieces: libvterm works on its stack in proportion to one input.
  void feed(std::string_view bytes) {
    constexpr std::size_t piece = 4096;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      // 10000 bytes go in as 4096, 4096 and 1808; a sequence cut between pieces is continued, as
      // the parser keeps its state.
      const std::size_t n = std::min(piece, bytes.size() - at);
      vterm_input_write(vt_, bytes.data() + at, n);
    }
  }

  // row and column counted from 1.
  ViewCell cell(int row, int column) const {
    // A position off the screen leaves this zeroed, giving ch 0 and width 0.
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    ViewCell out;
    // Only the base character is kept; combining marks after it are dropped.
    out.ch = c.chars[0];
    out.width = c.width;
    out.blink = c.attrs.blink != 0;
    out.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
    out.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
    out.indexedForeground = VTERM_COLOR_IS_INDEXED(&c.fg);
    out.indexedBackground = VTERM_COLOR_IS_INDEXED(&c.bg);
    if (out.indexedForeground) out.foregroundIndex = c.fg.indexed.idx;
    if (out.indexedBackground) out.backgroundIndex = c.bg.indexed.idx;
    // The colour is a union, so its type decides which members may be read.
    if (VTERM_COLOR_IS_RGB(&c.fg)) {
      out.fr = c.fg.rgb.red;
      out.fg = c.fg.rgb.green;
      out.fb = c.fg.rgb.blue;
    }
    if (VTERM_COLOR_IS_RGB(&c.bg)) {
      out.br = c.bg.rgb.red;
      out.bg = c.bg.rgb.green;
      out.bb = c.bg.rgb.blue;
    }
    return out;
  }

  // The cursor, counted from 1.
  int cursorRow() const { return cursor_.row + 1; }
  int cursorColumn() const { return cursor_.col + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Row text in UTF-8 (empty cells as blanks, right halves skipped).
  std::string rowText(int row) const {
    std::string out;
    for (int column = 1; column <= columns_; ++column) {
      const ViewCell c = cell(row, column);
      // Must be skipped before encoding, as the marker is no code point.
      if (c.ch == 0xFFFFFFFF) continue;
      appendUtf8(out, c.ch == 0 ? U' ' : c.ch);
    }
    return out;
  }

  static void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+FF0A becomes EF BC 8A: the top 4 bits, then 6 and 6.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

 private:
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  VTermPos cursor_{0, 0};
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  // Counts up from construction and is not cleared between feeds.
  int bells_ = 0;
};

}  // namespace vorna::test
