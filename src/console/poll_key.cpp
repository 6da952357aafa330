/*
 * Turns the next queued key into text, looping past special keys whose code is 0. Redirected input
 * first blocks until a key is there or the input ends; at a terminal an empty queue gives the
 * empty text at once.
 */
#include "console/poll_key.h"

#include "runtime/program_control.h"

namespace vorna {

std::uint8_t pollCode(SpecialKey key) {
  auto k = static_cast<int>(key);
  // The codes run on from F1, which needs f1 to f10 to be consecutive enumerators: F3 gives 0x3B +
  // 2 = 0x3D.
  if (key >= SpecialKey::f1 && key <= SpecialKey::f10)
    return static_cast<std::uint8_t>(0x3B + k - static_cast<int>(SpecialKey::f1));
  if (key >= SpecialKey::shiftF1 && key <= SpecialKey::shiftF10) {
    return static_cast<std::uint8_t>(0x54 + k - static_cast<int>(SpecialKey::shiftF1));
  }
  switch (key) {
    case SpecialKey::homeClear: return 0x47;
    case SpecialKey::up: return 0x48;
    case SpecialKey::rollDown: return 0x49;
    case SpecialKey::left: return 0x4B;
    case SpecialKey::right: return 0x4D;
    case SpecialKey::help: return 0x4F;
    case SpecialKey::down: return 0x50;
    case SpecialKey::rollUp: return 0x51;
    case SpecialKey::insert: return 0x52;
    case SpecialKey::del: return 0x53;
    default: return 0;
  }
}

std::string pollKey(KeyboardQueue& keys, const std::function<void()>& whileWaiting) {
  for (;;) {
    if (keys.redirected()) {
      // Redirected input is never "nothing waiting": wait for the next byte
      // and end the program where the input ends.
      while (!keys.keyWaiting()) {
        if (keys.inputEnded()) throw ProgramEnd{};
        keys.waitForKey();
        // Woken without a key: whileWaiting may throw to end the wait, otherwise the loop blocks
        // again.
        if (whileWaiting && !keys.keyWaiting()) whileWaiting();
      }
    }
    std::optional<KeyEvent> key = keys.takeKey();
    if (!key) return {};
    switch (key->kind) {
      case KeyEvent::Kind::character: return std::string(1, static_cast<char>(key->byte));
      case KeyEvent::Kind::doubleByte: return {static_cast<char>(key->byte), static_cast<char>(key->trail)};
      case KeyEvent::Kind::special:
        // The braces build a string from a list of two chars, so the leading zero byte counts and
        // the length is 2.
        if (std::uint8_t code = pollCode(key->special); code != 0) return {'\0', static_cast<char>(code)};
        break;  // a key without a code: dropped, look again
    }
  }
}

}  // namespace vorna
