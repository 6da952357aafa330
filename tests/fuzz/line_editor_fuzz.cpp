// The line editor's pure step and its echo on the text screen, driven by
// any sequence of keys. Each input byte makes a key:
//   1..126, 161..223   that character (control characters included)
//   0x80..0x9D         special keys f1..help
//   0xE0..0xFC         a double-byte character with that lead byte and a
//                      trail byte made from the next input byte
//   0xFE               a pause: the next typed key starts a new group
//   others             a double-byte character with a lead byte in
//                      0x81..0x9F and a trail byte from the next two bytes
// Typed keys arriving together are put in as one group of up to 16 bytes,
// as the editor does. Enter and CTRL+C end the line; the next one starts at
// the screen's cursor, after CTRL+C on row 25 below the window.
//
// After every key or group: the buffer holds whole characters only, at
// most 255 bytes, with the cursor on a character start; and the screen
// shows each character where the layout puts it, with the cursor on the
// buffer's cursor.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/key_event.h"
#include "console/line_buffer.h"
#include "console/line_echo.h"
#include "console/line_editor.h"
#include "console/text_screen.h"
#include "fuzz_check.h"
#include "runtime/shift_jis.h"

namespace {

using vorna::KeyEvent;
using vorna::LineBuffer;
using vorna::SpecialKey;
using vorna::TextScreen;

constexpr std::uint8_t pauseByte = 0xFE;
constexpr int specialKeyCount = static_cast<int>(SpecialKey::help) + 1;

std::uint8_t trailFrom(std::uint8_t b) {
  // 188 trail bytes: 0x40..0x7E and 0x80..0xFC.
  const int t = 0x40 + b % 188;
  return static_cast<std::uint8_t>(t >= 0x7F ? t + 1 : t);
}

class KeyReader {
 public:
  explicit KeyReader(std::string_view input) : input_(input) {}
  bool done() const { return at_ >= input_.size(); }
  bool pauseNext() const { return !done() && byte(at_) == pauseByte; }

  std::optional<KeyEvent> next() {
    const std::uint8_t b = take();
    if ((b >= 1 && b <= 126) || (b >= 161 && b <= 223)) return KeyEvent::character(b);
    if (b >= 0x80 && b < 0x80 + specialKeyCount) return KeyEvent::specialKey(static_cast<SpecialKey>(b - 0x80));
    if (b == pauseByte) return std::nullopt;
    if (b >= 0xE0 && b <= 0xFC) return KeyEvent::doubleByte(b, trailFrom(take()));
    const std::uint8_t lead = static_cast<std::uint8_t>(0x81 + take() % 31);
    return KeyEvent::doubleByte(lead, trailFrom(take()));
  }

 private:
  std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(input_[i]); }
  std::uint8_t take() { return at_ < input_.size() ? byte(at_++) : 0x40; }
  std::string_view input_;
  std::size_t at_ = 0;
};

// True when i is a character start, scanning from the start of the text.
bool onCharacterStart(std::string_view text, std::size_t i) {
  std::size_t at = 0;
  while (at < i) at += vorna::isLeadByte(static_cast<std::uint8_t>(text[at])) ? 2 : 1;
  return at == i;
}

void checkBuffer(const LineBuffer& buffer) {
  FUZZ_REQUIRE(buffer.length() <= LineBuffer::capacity);
  // Counting a lead byte as two bytes must land exactly on the end.
  FUZZ_REQUIRE(onCharacterStart(buffer.text, buffer.length()));
  FUZZ_REQUIRE(buffer.cursor <= buffer.length());
  FUZZ_REQUIRE(onCharacterStart(buffer.text, buffer.cursor));
  FUZZ_REQUIRE(vorna::nextCharacterStart(buffer.text, buffer.cursor) <= buffer.length());
}

// Row 25 is checked too, unless the function-key row has been drawn over it
// since the line began.
bool checked(int row, bool functionKeyRowDrawn) {
  return row >= TextScreen::windowTop &&
         (row <= TextScreen::windowBottom || (row == TextScreen::rows && !functionKeyRowDrawn));
}

void checkScreen(const TextScreen& screen, const LineBuffer& buffer, const vorna::LineEcho& echo,
                 bool functionKeyRowDrawn) {
  const std::string& text = buffer.text;
  const vorna::EchoLayout layout = vorna::layoutEcho(text, echo.start().column);
  for (const std::size_t pad : layout.wrapPads) {
    FUZZ_REQUIRE(pad < text.size() && onCharacterStart(text, pad));
  }
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const bool doubleByte = vorna::isLeadByte(lead);
    const vorna::EchoPlace place = layout.places[i];
    FUZZ_REQUIRE(place.column >= 1 && place.column + (doubleByte ? 1 : 0) <= TextScreen::width);
    const int row = echo.screenRow(place.row);
    if (checked(row, functionKeyRowDrawn)) {
      const vorna::Cell& cell = screen.cell(row, place.column);
      if (doubleByte) {
        FUZZ_REQUIRE(cell.part == vorna::CellPart::leftHalf);
        FUZZ_REQUIRE(cell.bytes[0] == lead && cell.bytes[1] == static_cast<std::uint8_t>(text[i + 1]));
        FUZZ_REQUIRE(screen.cell(row, place.column + 1).part == vorna::CellPart::rightHalf);
      } else {
        FUZZ_REQUIRE(cell.part == vorna::CellPart::single && cell.bytes[0] == lead);
      }
    }
    i += doubleByte ? 2 : 1;
  }
  const vorna::EchoPlace cursor = layout.places[buffer.cursor];
  const int cursorRow = echo.screenRow(cursor.row);
  if (checked(cursorRow, functionKeyRowDrawn)) {
    FUZZ_REQUIRE((screen.cursor() == vorna::ScreenPosition{cursorRow, cursor.column}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyReader keys(std::string_view(reinterpret_cast<const char*>(data), size));
  TextScreen screen;
  // Start near the end of a row, low in the window: wrapping and
  // scrolling come early.
  screen.positionCursor(22, 70);

  LineBuffer buffer;
  std::optional<vorna::LineEcho> echo;
  echo.emplace(screen);
  echo->show(buffer, std::nullopt);

  bool functionKeyRowDrawn = false;
  std::optional<KeyEvent> held;
  while (held || !keys.done()) {
    std::optional<KeyEvent> key = held ? std::exchange(held, std::nullopt) : keys.next();
    if (!key) continue;
    vorna::EditEffects effects;
    if (vorna::isTypedKey(*key)) {
      std::string group = vorna::typedBytes(*key);
      while (!keys.done() && !keys.pauseNext()) {
        const std::optional<KeyEvent> more = keys.next();
        if (more && vorna::isTypedKey(*more) &&
            group.size() + vorna::typedBytes(*more).size() <= vorna::LineEditor::groupLimit) {
          group += vorna::typedBytes(*more);
        } else {
          held = more;
          break;
        }
      }
      effects = vorna::typeCharacters(buffer, group);
    } else {
      effects = vorna::applyKey(buffer, *key);
    }
    if (effects.toggleFunctionKeyRow) {
      screen.setFunctionKeyRow(!screen.functionKeyRow());
      functionKeyRowDrawn = true;
    }
    echo->show(buffer, effects.firstChanged);
    checkBuffer(buffer);
    checkScreen(screen, buffer, *echo, functionKeyRowDrawn);
    if (effects.ended || effects.breakRequested) {
      buffer = LineBuffer{};
      screen.newLine();
      if (effects.breakRequested && !screen.functionKeyRow()) screen.positionCursor(TextScreen::rows, std::nullopt);
      functionKeyRowDrawn = false;
      echo.emplace(screen);
      echo->show(buffer, std::nullopt);
    }
  }
  return 0;
}
