/*
 * Runs terminal output through libvterm and lets a caller read the resulting screen: cells, row
 * text, cursor, palette and bells. Bytes enter through feed, which drives libvterm's parser; its
 * callbacks run inside that call and update the cursor and bell fields or pass the terminal's
 * answers to reply_. The readers then query libvterm's screen and state. Callers count rows and
 * columns from 1, libvterm from 0, so the conversion is made here. The callbacks hold a pointer to
 * the view, which must therefore stay at one address.
 */
#include "support/vterm_view.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vorna::test {

// libvterm 0.2 and later hand an OSC sequence to the fallbacks as its
// number and its text in fragments (VTermStateFallbacks); 0.1 hands it
// whole, number and text in one string (VTermParserCallbacks). CMake tells
// which this libvterm is (VORNA_VTERM_STRING_FRAGMENTS).
#if VORNA_VTERM_STRING_FRAGMENTS
struct VTermView::Fallbacks {
  VTermStateFallbacks callbacks{};
  std::string osc;  // the text of the OSC sequence so far
};
#else
struct VTermView::Fallbacks {
  VTermParserCallbacks callbacks{};
};
#endif

namespace {

// Answers "11;?" with the view's background colour; false for any other.
bool answerOsc(std::string_view command, Rgb colour, const std::function<void(std::string_view)>& reply) {
  // With no reply function set, even a matching query counts as unhandled.
  if (command != "11;?" || !reply) return false;
  char answer[64];
  // Writing a channel's two hex digits twice widens 8 bits to 16 with full scale kept: 0x1e
  // becomes 1e1e, and ff becomes ffff.
  const int n = std::snprintf(answer, sizeof answer, "\x1b]11;rgb:%02x%02x/%02x%02x/%02x%02x\x1b\\", colour.r, colour.r,
                              colour.g, colour.g, colour.b, colour.b);
  reply(std::string_view(answer, static_cast<std::size_t>(n)));
  return true;
}

}  // namespace

VTermView::VTermView(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(
      vt_,
      [](const char* s, std::size_t length, void* user) {
        auto* self = static_cast<VTermView*>(user);
        // Tested at each answer, so reply_ may be set after construction; until then the answers
        // are dropped.
        if (self->reply_) self->reply_(std::string_view(s, length));
      },
      this);
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps a pointer to this table, not a copy, so it is a member and lives as long as the
  // terminal.
  callbacks_ = VTermScreenCallbacks{};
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
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Comes after the callbacks are set because the reset reports the initial cursor properties
  // through them.
  vterm_screen_reset(screen_, 1);
}

// Frees the state and screen too, which belong to the terminal.
VTermView::~VTermView() { vterm_free(vt_); }

void VTermView::answerBackground(Rgb colour) {
  background_ = colour;
  // On the heap because libvterm keeps the address of the callbacks inside it.
  fallbacks_ = std::make_unique<Fallbacks>();
#if VORNA_VTERM_STRING_FRAGMENTS
  fallbacks_->callbacks.osc = [](int command, VTermStringFragment fragment, void* user) {
    auto* self = static_cast<VTermView*>(user);
    std::string& text = self->fallbacks_->osc;
    // Rebuilds the form answerOsc compares with: command 11 and the fragment "?" give "11;?". The
    // first fragment also discards the text of the sequence before.
    if (fragment.initial) text = std::to_string(command) + ";";
    text.append(fragment.str, fragment.len);
    if (!fragment.final) return 1;
    return answerOsc(text, self->background_, self->reply_) ? 1 : 0;
  };
#else
  fallbacks_->callbacks.osc = [](const char* command, std::size_t length, void* user) {
    auto* self = static_cast<VTermView*>(user);
    return answerOsc(std::string_view(command, length), self->background_, self->reply_) ? 1 : 0;
  };
#endif
  vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_->callbacks, this);
}

void VTermView::feed(std::string_view bytes) {
  constexpr std::size_t piece = 4096;
  // A sequence cut by a piece's end is still read whole, since the parser keeps its state between
  // writes: 10000 bytes go in as 4096, 4096 and 1808.
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t n = std::min(piece, bytes.size() - at);
    vterm_input_write(vt_, bytes.data() + at, n);
  }
  vterm_screen_flush_damage(screen_);
}

void VTermView::resize(int rows, int columns) {
  // The stored size bounds cell and rowText, so it must change together with libvterm's.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

ViewCell VTermView::cell(int row, int column) const {
  ViewCell out;
  // A position off the screen gives a default ViewCell rather than reaching libvterm.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return out;
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  out.ch = c.chars[0];
  // This value marks the right half of a double-width character; its text stays empty. Otherwise
  // the base character and its combining marks are joined.
  if (c.chars[0] != 0xFFFFFFFF) {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) appendUtf8(out.text, c.chars[i]);
  }
  out.width = c.width;
  out.blink = c.attrs.blink != 0;
  out.reverse = c.attrs.reverse != 0;
  out.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  out.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  out.indexedForeground = VTERM_COLOR_IS_INDEXED(&c.fg);
  out.indexedBackground = VTERM_COLOR_IS_INDEXED(&c.bg);
  if (out.indexedForeground) out.foregroundIndex = c.fg.indexed.idx;
  if (out.indexedBackground) out.backgroundIndex = c.bg.indexed.idx;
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
  // The conversion overwrites its argument, so it works on copies. Indexed colours are looked up
  // in the palette, which makes foreground and background comparable however they were set.
  // Reverse video is only flagged, the two are not swapped.
  VTermColor fg = c.fg;
  VTermColor bg = c.bg;
  vterm_state_convert_color_to_rgb(state_, &fg);
  vterm_state_convert_color_to_rgb(state_, &bg);
  out.foreground = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  out.background = {bg.rgb.red, bg.rgb.green, bg.rgb.blue};
  return out;
}

int VTermView::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}

int VTermView::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

Rgb VTermView::paletteColour(int index) const {
  VTermColor c;
  vterm_state_get_palette_color(state_, index, &c);
  vterm_state_convert_color_to_rgb(state_, &c);
  return {c.rgb.red, c.rgb.green, c.rgb.blue};
}

std::string VTermView::rowText(int row) const {
  std::string out;
  for (int column = 1; column <= columns_; ++column) {
    const ViewCell c = cell(row, column);
    // Skipped so that a double-width character appears once; the text can thus have fewer
    // characters than the row has columns.
    if (c.ch == 0xFFFFFFFF) continue;
    // Blank cells become spaces, so trailing blanks stay. Only a cell's first code point is used,
    // without combining marks.
    appendUtf8(out, c.ch == 0 ? U' ' : c.ch);
  }
  return out;
}

// Six bits go into each continuation byte, the rest into the lead byte: U+00E9 gives C3 A9, U+2500
// gives E2 94 80.
void VTermView::appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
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

}  // namespace vorna::test
