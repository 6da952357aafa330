#pragma once
// Decodes the bytes a terminal sends for its keys into key events and the
// break keys. Pure: no I/O and no clock of its own; the caller says when the
// bytes arrived and when it looks again for a lone Escape.
//
// Which terminal key plays which key of the PC-9801 keyboard:
//
// | PC-9801 key            | Terminal key                        | Delivered as                  |
// |------------------------|-------------------------------------|-------------------------------|
// | STOP                   | F12 (with any modifier)             | BreakKey::stop                |
// | CTRL+C                 | CTRL+C (byte 3)                     | BreakKey::ctrlC               |
// | CTRL+S                 | CTRL+S (byte 19)                    | BreakKey::pause               |
// | (none)                 | CTRL+Q (byte 17)                    | BreakKey::resume              |
// | CTRL+COPY              | CTRL+F11                            | BreakKey::printerEcho         |
// | COPY                   | F11 without CTRL                    | nothing (no printer)          |
// | F1..F10                | F1..F10 (CTRL and Alt ignored)      | SpecialKey::f1..f10           |
// | SHIFT+F1..SHIFT+F10    | SHIFT+F1..SHIFT+F10                 | SpecialKey::shiftF1..shiftF10 |
// | ROLL UP                | Page Down                           | SpecialKey::rollUp            |
// | ROLL DOWN              | Page Up                             | SpecialKey::rollDown          |
// | HELP                   | End                                 | SpecialKey::help              |
// | HOME/CLR, SHIFT+HOME   | Home, SHIFT+Home                    | SpecialKey::homeClear         |
// | INS, DEL               | Insert, Delete                      | SpecialKey::insert, del       |
// | cursor keys            | cursor keys (SHIFT ignored)         | SpecialKey::up/down/left/right|
// | BS                     | Backspace (8 or 127)                | character 8                   |
// | TAB                    | Tab, SHIFT+Tab                      | character 9                   |
// | RETURN                 | Enter (as the terminal sends it)    | character 13                  |
// | ESC                    | Escape, when nothing follows        | character 27                  |
// |                        | within 50 ms                        |                               |
// | GRPH                   | Alt (an ESC prefix, or a modifier   |                               |
// |                        | parameter with Alt or Meta in it)   |                               |
// | GRPH+character         | Alt+character                       | the character                 |
// | GRPH+ESC/BS/TAB/RETURN | Alt+Escape/Backspace/Tab/Enter      | nothing                       |
// | GRPH or CTRL with a    | Alt or CTRL with a cursor or        | nothing                       |
// | non-function key       | editing key                         |                               |
// | kana, kanji            | UTF-8 (or EUC-JP, Shift-JIS)        | Shift-JIS: a character (one   |
// |                        |                                     | byte) or a doubleByte event   |
// | (none)                 | pasted text (bracketed paste)       | its characters; control bytes |
// |                        |                                     | other than Tab, LF, CR dropped|
//
// The terminal's own suspend character (CTRL+Z unless its settings say
// otherwise), when the decoder is given one, is a SuspendKey wherever it is
// typed (with Alt too), and never a character; inside a paste it is dropped
// as other control bytes are.
//
// Characters without a Shift-JIS form, invalid UTF-8, CTRL+@ (byte 0) and
// sequences this table does not name are dropped whole.
//
// Sequences understood (CSI is ESC [, SS3 is ESC O; m is the modifier
// parameter, 1 + Shift 1 + Alt 2 + CTRL 4 + Meta 8; Meta counts as Alt):
//   F1..F4     SS3 P..S, SS3 m P..S, SS3 1;m P..S, CSI 1;m P..S,
//              CSI 11~..14~ (rxvt, old xterm), CSI [A..CSI [D (Linux console)
//   F5         CSI 15~, CSI [E (Linux console)
//   F6..F10    CSI 17~..21~
//   F11, F12   CSI 23~, CSI 24~
//   modifiers  CSI n;m~ (xterm, VTE, konsole, tmux); rxvt's CSI n$ (Shift),
//              CSI n^ (CTRL), CSI n@ (CTRL+Shift)
//   SHIFT+F3..SHIFT+F10  CSI 25~ 26~ 28~ 29~ 31~ 32~ 33~ 34~ (rxvt, Linux
//              console). Those terminals send CSI 23~ and 24~ for SHIFT+F1
//              and SHIFT+F2; these codes are read as F11 and F12, as xterm
//              sends them, so that STOP works everywhere.
//   cursor     CSI A..D, SS3 A..D, CSI 1;m A..D; rxvt CSI a..d (Shift),
//              SS3 a..d (CTRL)
//   Home       CSI H, SS3 H, CSI 1~ (Linux console, tmux, screen), CSI 7~ (rxvt)
//   End        CSI F, SS3 F, CSI 4~, CSI 8~ (rxvt)
//   Insert, Delete, Page Up, Page Down   CSI 2~, 3~, 5~, 6~
//   SHIFT+Tab  CSI Z
//   keypad     SS3 M (Enter), SS3 j..y and SS3 X (* + , - . / 0..9 =)
//   paste      CSI 200~ text CSI 201~
//   answers    the terminal's answers to the program's questions, come too
//              late: OSC 11;... and DCS 1$r... / DCS 0$r... up to BEL or
//              ST, and CSI ?...c, dropped whole. An Alt+] or Alt+P that
//              waits for the rest of such an answer is still Alt+] / Alt+P
//              when none comes.
// Alt sent as an ESC prefix in front of a sequence (ESC ESC [ A) counts as
// the Alt modifier of that sequence.
//
// Key strings from the terminal's own description (its terminfo entry) come
// before all of these: bytes that spell one are that key, unmodified, and
// bytes that begin one wait for the rest as a sequence does. Only strings
// that begin with Escape and go on after it are taken.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/key_event.h"
#include "runtime/break_keys.h"
#include "runtime/terminal_encoding.h"

namespace vorna {

// The terminal's suspend character: the program is to stop as on SIGTSTP.
struct SuspendKey {
  friend bool operator==(const SuspendKey&, const SuspendKey&) = default;
};

// One decoded item: a key for the keyboard queue, a break key, or the
// suspend key.
using DecodedKey = std::variant<KeyEvent, BreakKey, SuspendKey>;

// The terminal's keys, before the table above turns them into the
// program's keys.
// clang-format off
enum class TerminalKey : std::uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  shiftF3, shiftF4, shiftF5, shiftF6, shiftF7, shiftF8, shiftF9, shiftF10,
  up, down, right, left, home, end, insert, del, pageUp, pageDown,
};
// clang-format on

// The bytes a terminal sends for one of its keys.
struct KeyString {
  std::string bytes;
  TerminalKey key;
};

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // An Escape followed by nothing for this long is the Escape key; a
  // sequence still incomplete after it is given up: its Escape is the
  // Escape key and the bytes after it are decoded afresh. The time counts
  // from the feed that last added bytes.
  static constexpr Clock::duration escapeTimeout = std::chrono::milliseconds(50);
  // A paste whose end marker has not come this long after its start marker
  // is over: the bytes after that are keys again, so the break and editing
  // keys work whatever a terminal sent. F12 is the STOP key even inside a
  // paste.
  static constexpr Clock::duration pasteTimeout = std::chrono::seconds(2);

  // keyStrings: the terminal's own strings for its keys (see above).
  // encoding: how the terminal sends characters beyond ASCII: UTF-8, or
  // EUC-JP (converted to Shift-JIS, half-width katakana after SS2), or
  // Shift-JIS itself. suspendByte: the terminal's suspend character, an
  // ASCII byte other than Escape; nullopt (or any other byte) for none.
  explicit KeyDecoder(std::vector<KeyString> keyStrings = {}, TerminalEncoding encoding = TerminalEncoding::utf8,
                      std::optional<std::uint8_t> suspendByte = std::nullopt);

  // Decodes the bytes that arrived at `now`, in order. Bytes that do not
  // yet make a whole key (an Escape that may begin a sequence, part of a
  // UTF-8 character) are kept for the next feed. A pending Escape whose
  // time had already run out by `now` is settled before the new bytes.
  std::vector<DecodedKey> feed(std::string_view bytes, TimePoint now);

  // Settles a pending Escape once escapeTimeout has passed; before that,
  // and when no Escape is pending, returns nothing.
  std::vector<DecodedKey> timeout(TimePoint now);

  // When timeout() will next settle something: the pending Escape, or the
  // end of a paste that has not ended; nullopt when neither waits (part of
  // a UTF-8 character waits for the next feed without one).
  std::optional<TimePoint> deadline() const;
  // Inside a paste (between its start and end markers).
  bool pasting() const { return pasting_; }

 private:
  std::optional<TimePoint> escapeDue() const;
  // Settles what is due at now: a pending Escape, then a paste over time.
  void settleDue(TimePoint now, std::vector<DecodedKey>& out);
  // Decodes pending_ as far as it goes; with settle, a leading Escape of an
  // incomplete sequence is given up instead of kept.
  void decode(bool settle, std::vector<DecodedKey>& out);

  std::vector<KeyString> keyStrings_;  // longest first
  TerminalEncoding encoding_;
  std::optional<std::uint8_t> suspendByte_;
  std::string pending_;
  TimePoint pendingSince_{};
  bool pasting_ = false;
  TimePoint pasteBegan_{};

 public:
  // Where the bytes of an over-long sequence, dropped up to the end of an
  // earlier feed, are still being dropped (for the decoding steps).
  enum class Dropping : std::uint8_t { none, parameters, intermediates };

 private:
  // Drops the start of bytes that continues such a sequence (its final
  // byte included); returns how many bytes that is.
  std::size_t skipDropped(std::string_view bytes);
  Dropping dropping_ = Dropping::none;
};

}  // namespace vorna
