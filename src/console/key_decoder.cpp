#include "console/key_decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
// What a decoding step returns when the bytes so far do not make a whole key.
constexpr std::size_t kIncomplete = std::string_view::npos;
// Parameter and intermediate bytes a sequence may hold before it is taken
// for garbage and dropped.
constexpr std::size_t kMaxSequenceBody = 32;

using Out = std::vector<DecodedKey>;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The xterm modifier parameter: 1 + Shift 1 + Alt 2 + CTRL 4 + Meta 8.
Modifiers fromParameter(int m) {
  if (m < 2) return {};
  int bits = m - 1;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

using TermKey = TerminalKey;

void emitTermKey(TermKey key, Modifiers mods, Out& out) {
  auto index = static_cast<int>(key);
  if (key <= TermKey::f10) {
    auto base = static_cast<int>(mods.shift ? SpecialKey::shiftF1 : SpecialKey::f1);
    out.emplace_back(KeyEvent::specialKey(static_cast<SpecialKey>(base + index)));
    return;
  }
  if (key == TermKey::f11) {
    if (mods.ctrl) out.emplace_back(BreakKey::printerEcho);
    return;
  }
  if (key == TermKey::f12) {
    out.emplace_back(BreakKey::stop);
    return;
  }
  if (key <= TermKey::shiftF10) {
    int offset = index - static_cast<int>(TermKey::shiftF3);
    out.emplace_back(KeyEvent::specialKey(static_cast<SpecialKey>(static_cast<int>(SpecialKey::shiftF3) + offset)));
    return;
  }
  if (mods.alt || mods.ctrl) return;
  SpecialKey special = SpecialKey::up;
  switch (key) {
    case TermKey::up: special = SpecialKey::up; break;
    case TermKey::down: special = SpecialKey::down; break;
    case TermKey::right: special = SpecialKey::right; break;
    case TermKey::left: special = SpecialKey::left; break;
    case TermKey::home: special = SpecialKey::homeClear; break;
    case TermKey::end: special = SpecialKey::help; break;
    case TermKey::insert: special = SpecialKey::insert; break;
    case TermKey::del: special = SpecialKey::del; break;
    case TermKey::pageUp: special = SpecialKey::rollDown; break;
    case TermKey::pageDown: special = SpecialKey::rollUp; break;
    default: return;
  }
  out.emplace_back(KeyEvent::specialKey(special));
}

// One ASCII byte typed as a key, with or without Alt.
void emitAscii(std::uint8_t c, bool alt, Out& out) {
  if (c == 3) {
    out.emplace_back(BreakKey::ctrlC);
    return;
  }
  if (c == 19) {
    out.emplace_back(BreakKey::pause);
    return;
  }
  if (c == 17) {
    out.emplace_back(BreakKey::resume);
    return;
  }
  if (c == 127) c = 8;
  if (c == 0) return;
  if (alt && (c == 27 || c == 8 || c == 9 || c == 13)) return;
  out.emplace_back(KeyEvent::character(c));
}

void emitCodePoint(char32_t cp, Out& out) {
  std::string s = sjisFromCodePoint(cp);
  if (s.size() == 1) {
    auto b = static_cast<std::uint8_t>(s[0]);
    // Only printable ASCII and half-width katakana are single-byte keys;
    // the code page's other single bytes are no characters of this screen.
    if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF)) out.emplace_back(KeyEvent::character(b));
  } else if (s.size() == 2 && isLeadByte(static_cast<std::uint8_t>(s[0]))) {
    out.emplace_back(KeyEvent::doubleByte(static_cast<std::uint8_t>(s[0]), static_cast<std::uint8_t>(s[1])));
  }
}

// A UTF-8 character at the start of s (s[0] >= 0x80). Returns the bytes
// taken, or kIncomplete. An invalid sequence is dropped up to the byte that
// broke it, which is decoded afresh.
std::size_t decodeUtf8(std::string_view s, Out& out) {
  std::uint8_t b0 = byteAt(s, 0);
  std::size_t length = 0;
  char32_t cp = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;   // no overlong forms
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 1;  // a stray continuation byte or a byte UTF-8 never uses
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return kIncomplete;
    std::uint8_t b = byteAt(s, i);
    if (b < low || b > high) return i;
    low = 0x80;
    high = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  emitCodePoint(cp, out);
  return length;
}

// A character in EUC-JP at the start of s (s[0] >= 0x80): half-width
// katakana after SS2 (0x8E), a JIS X 0208 pair, or a JIS X 0212 character
// after SS3 (0x8F), converted to Shift-JIS. Returns the bytes taken, or
// kIncomplete; a character without a Shift-JIS form is dropped, a broken
// one up to the byte that broke it.
std::size_t decodeEucJp(std::string_view s, Out& out) {
  const std::uint8_t b0 = byteAt(s, 0);
  const std::size_t length = b0 == 0x8F ? 3 : (b0 == 0x8E || (b0 >= 0xA1 && b0 <= 0xFE)) ? 2 : 1;
  if (length == 1) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return kIncomplete;
    const std::uint8_t b = byteAt(s, i);
    if (b < 0xA1 || b > 0xFE || (b0 == 0x8E && b > 0xDF)) return i;
  }
  if (b0 == 0x8E) {
    out.emplace_back(KeyEvent::character(byteAt(s, 1)));
    return 2;
  }
  const std::string sjisForm = sjisFromEucJp(s.substr(0, length));
  if (sjisForm.size() == 2 && isLeadByte(byteAt(sjisForm, 0))) {
    out.emplace_back(KeyEvent::doubleByte(byteAt(sjisForm, 0), byteAt(sjisForm, 1)));
  }
  return length;
}

// A character in Shift-JIS at the start of s (s[0] >= 0x80).
std::size_t decodeShiftJis(std::string_view s, Out& out) {
  const std::uint8_t b0 = byteAt(s, 0);
  if (b0 >= 0xA1 && b0 <= 0xDF) {
    out.emplace_back(KeyEvent::character(b0));
    return 1;
  }
  if (!isLeadByte(b0)) return 1;
  if (s.size() < 2) return kIncomplete;
  const std::uint8_t trail = byteAt(s, 1);
  if ((trail < 0x40 || trail > 0x7E) && (trail < 0x80 || trail > 0xFC)) return 1;
  out.emplace_back(KeyEvent::doubleByte(b0, trail));
  return 2;
}

// A character beyond ASCII at the start of s, in the terminal's encoding.
std::size_t decodeNonAscii(std::string_view s, TerminalEncoding encoding, Out& out) {
  switch (encoding) {
    case TerminalEncoding::eucJp: return decodeEucJp(s, out);
    case TerminalEncoding::shiftJis: return decodeShiftJis(s, out);
    case TerminalEncoding::utf8: break;
  }
  return decodeUtf8(s, out);
}

// How the terminal sends what is not plain ASCII or a built-in sequence.
struct TerminalForms {
  const std::vector<KeyString>& keyStrings;
  TerminalEncoding encoding;
  std::optional<std::uint8_t> suspendByte;
};

// One typed character (not an Escape sequence) at the start of s.
std::size_t decodeCharacter(std::string_view s, bool alt, const TerminalForms& forms, Out& out) {
  std::uint8_t b = byteAt(s, 0);
  if (forms.suspendByte && b == *forms.suspendByte) {
    out.emplace_back(SuspendKey{});
    return 1;
  }
  if (b < 0x80) {
    emitAscii(b, alt, out);
    return 1;
  }
  return decodeNonAscii(s, forms.encoding, out);  // Alt with a character gives the character
}

// The numeric parameters of a sequence; false when the text holds anything
// but digits and semicolons (private markers, sub-parameters).
bool parseParameters(std::string_view text, std::vector<int>& params) {
  params.clear();
  int value = 0;
  for (char c : text) {
    if (c == ';') {
      params.push_back(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 100000);
    } else {
      return false;
    }
  }
  if (!text.empty()) params.push_back(value);
  return true;
}

// The letter finals that CSI and SS3 share.
bool letterKey(std::uint8_t final, TermKey& key) {
  switch (final) {
    case 'A': key = TermKey::up; return true;
    case 'B': key = TermKey::down; return true;
    case 'C': key = TermKey::right; return true;
    case 'D': key = TermKey::left; return true;
    case 'H': key = TermKey::home; return true;
    case 'F': key = TermKey::end; return true;
    case 'P': key = TermKey::f1; return true;
    case 'Q': key = TermKey::f2; return true;
    case 'R': key = TermKey::f3; return true;
    case 'S': key = TermKey::f4; return true;
    default: return false;
  }
}

// rxvt's lower-case cursor finals (a..d) in the order of the upper-case ones.
bool rxvtCursorKey(std::uint8_t final, TermKey& key) {
  if (final < 'a' || final > 'd') return false;
  static constexpr TermKey keys[] = {TermKey::up, TermKey::down, TermKey::right, TermKey::left};
  key = keys[final - 'a'];
  return true;
}

// The numbered keys CSI n~.
bool tildeKey(int code, TermKey& key) {
  switch (code) {
    case 1:
    case 7: key = TermKey::home; return true;
    case 2: key = TermKey::insert; return true;
    case 3: key = TermKey::del; return true;
    case 4:
    case 8: key = TermKey::end; return true;
    case 5: key = TermKey::pageUp; return true;
    case 6: key = TermKey::pageDown; return true;
    case 11: key = TermKey::f1; return true;
    case 12: key = TermKey::f2; return true;
    case 13: key = TermKey::f3; return true;
    case 14: key = TermKey::f4; return true;
    case 15: key = TermKey::f5; return true;
    case 17: key = TermKey::f6; return true;
    case 18: key = TermKey::f7; return true;
    case 19: key = TermKey::f8; return true;
    case 20: key = TermKey::f9; return true;
    case 21: key = TermKey::f10; return true;
    case 23: key = TermKey::f11; return true;
    case 24: key = TermKey::f12; return true;
    case 25: key = TermKey::shiftF3; return true;
    case 26: key = TermKey::shiftF4; return true;
    case 28: key = TermKey::shiftF5; return true;
    case 29: key = TermKey::shiftF6; return true;
    case 31: key = TermKey::shiftF7; return true;
    case 32: key = TermKey::shiftF8; return true;
    case 33: key = TermKey::shiftF9; return true;
    case 34: key = TermKey::shiftF10; return true;
    default: return false;
  }
}

// The parts of a sequence after its introducer.
struct SequenceBody {
  std::size_t end = 0;  // index after the final byte, or of the byte that broke it off
  bool complete = false;
  std::uint8_t final = 0;
  std::vector<int> params;
  bool understood = false;  // plain numeric parameters, no intermediates
};

// Scans parameter bytes (0x30..0x3F), intermediates (0x20..0x2F; rxvt's
// '$' ends a sequence instead) and the final byte (0x40..0x7E) from
// s[start]. Returns kIncomplete while the sequence may still go on.
bool isParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F && b != '$'; }
bool isFinalByte(std::uint8_t b) { return b == '$' || (b >= 0x40 && b <= 0x7E); }

std::size_t scanSequence(std::string_view s, std::size_t start, SequenceBody& body) {
  std::size_t i = start;
  while (i < s.size() && isParameterByte(byteAt(s, i))) ++i;
  std::size_t paramsEnd = i;
  while (i < s.size() && isIntermediateByte(byteAt(s, i))) ++i;
  if (i - start > kMaxSequenceBody) {
    // Too long for a key: dropped, with its final byte when it has one.
    // Bytes that continue it in later feeds are dropped by the decoder.
    body.end = i < s.size() && isFinalByte(byteAt(s, i)) ? i + 1 : i;
    return body.end;
  }
  if (i >= s.size()) return kIncomplete;
  std::uint8_t final = byteAt(s, i);
  if (!isFinalByte(final)) {
    body.end = i;  // broken off by a byte that belongs to no sequence
    return i;
  }
  body.end = i + 1;
  body.complete = true;
  body.final = final;
  body.understood = paramsEnd == i && parseParameters(s.substr(start, paramsEnd - start), body.params);
  return body.end;
}

std::size_t decodeCsi(std::string_view s, std::size_t start, bool alt, bool& pasting, Out& out) {
  if (start >= s.size()) return kIncomplete;
  if (byteAt(s, start) == '[') {  // the Linux console's F1..F5
    if (start + 1 >= s.size()) return kIncomplete;
    std::uint8_t c = byteAt(s, start + 1);
    if (c < 0x20 || c > 0x7E) return start + 1;  // broken off: c is decoded afresh
    if (c >= 'A' && c <= 'E') {
      Modifiers mods;
      mods.alt = alt;
      emitTermKey(static_cast<TermKey>(c - 'A'), mods, out);
    }
    return start + 2;
  }
  SequenceBody body;
  if (scanSequence(s, start, body) == kIncomplete) return kIncomplete;
  if (!body.complete || !body.understood) return body.end;

  const std::vector<int>& p = body.params;
  Modifiers mods = fromParameter(p.size() >= 2 ? p[1] : 1);
  mods.alt = mods.alt || alt;
  TermKey key{};
  std::uint8_t final = body.final;
  if (letterKey(final, key)) {
    emitTermKey(key, mods, out);
  } else if (rxvtCursorKey(final, key)) {
    mods.shift = true;
    emitTermKey(key, mods, out);
  } else if (final == 'Z') {
    emitAscii(9, mods.alt, out);  // SHIFT+Tab
  } else if (final == '~' || final == '$' || final == '^' || final == '@') {
    int code = p.empty() ? 0 : p[0];
    if (final == '~' && code == 200) {
      pasting = true;
    } else if (final == '~' && code == 201) {
      // The end of a paste that had not begun: nothing to do.
    } else if (tildeKey(code, key)) {
      if (final == '$' || final == '@') mods.shift = true;
      if (final == '^' || final == '@') mods.ctrl = true;
      emitTermKey(key, mods, out);
    }
  }
  return body.end;
}

// The keypad in application mode: SS3 j..y and X.
bool keypadCharacter(std::uint8_t final, std::uint8_t& c) {
  static constexpr std::string_view fromJ = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') {
    c = static_cast<std::uint8_t>(fromJ[final - 'j']);
    return true;
  }
  if (final == 'X') {
    c = '=';
    return true;
  }
  if (final == 'M') {
    c = 13;
    return true;
  }
  return false;
}

std::size_t decodeSs3(std::string_view s, std::size_t start, bool alt, Out& out) {
  SequenceBody body;
  if (scanSequence(s, start, body) == kIncomplete) return kIncomplete;
  if (!body.complete || !body.understood) return body.end;

  const std::vector<int>& p = body.params;
  // konsole and old VTE put the modifier alone (SS3 2 P) or after a 1.
  int m = p.size() >= 2 ? p[1] : p.size() == 1 ? p[0] : 1;
  Modifiers mods = fromParameter(m);
  mods.alt = mods.alt || alt;
  TermKey key{};
  std::uint8_t c = 0;
  if (letterKey(body.final, key)) {
    emitTermKey(key, mods, out);
  } else if (rxvtCursorKey(body.final, key)) {
    mods.ctrl = true;
    emitTermKey(key, mods, out);
  } else if (keypadCharacter(body.final, c)) {
    emitAscii(c, mods.alt, out);
  }
  return body.end;
}

// A key string of the terminal's description at the start of s: the bytes
// taken, kIncomplete while s may still become one, 0 when it cannot.
std::size_t decodeKeyString(std::string_view s, const std::vector<KeyString>& keyStrings, Out& out) {
  // A longer string that s begins is waited for before a shorter one is
  // taken, so the keys do not depend on how the bytes were split.
  for (const KeyString& k : keyStrings) {
    if (s.size() < k.bytes.size() && std::string_view(k.bytes).substr(0, s.size()) == s) return kIncomplete;
  }
  for (const KeyString& k : keyStrings) {  // longest first
    if (s.substr(0, k.bytes.size()) == k.bytes) {
      emitTermKey(k.key, {}, out);
      return k.bytes.size();
    }
  }
  return 0;
}

// The terminal's answers to the questions asked at start (the background
// colour, the cursor shape), when they come too late to be taken as
// answers: dropped whole, up to their terminator (BEL or ESC \\). Returns
// the bytes dropped, kIncomplete while s may still be or become one, 0
// when it is none.
constexpr std::size_t kMaxReportBody = 64;
std::size_t dropTerminalReport(std::string_view s) {
  static constexpr std::string_view introducers[] = {"\x1b]11;", "\x1bP1$r", "\x1bP0$r"};
  for (std::string_view intro : introducers) {
    if (s.size() < intro.size()) {
      if (intro.substr(0, s.size()) == s) return kIncomplete;
      continue;
    }
    if (s.substr(0, intro.size()) != intro) continue;
    for (std::size_t i = intro.size(); i < s.size(); ++i) {
      if (i - intro.size() > kMaxReportBody) return i;  // not an answer after all: dropped so far
      if (s[i] == '\a') return i + 1;
      if (byteAt(s, i) == kEscape) {
        if (i + 1 >= s.size()) return kIncomplete;
        return s[i + 1] == '\\' ? i + 2 : i;  // broken off by another sequence
      }
    }
    return kIncomplete;
  }
  return 0;
}

// An Escape at s[0] outside a paste.
std::size_t decodeEscape(std::string_view s, const TerminalForms& forms, bool& pasting, Out& out) {
  if (std::size_t n = decodeKeyString(s, forms.keyStrings, out); n != 0) return n;
  if (s.size() < 2) return kIncomplete;
  std::uint8_t b = byteAt(s, 1);
  if (b == ']' || b == 'P') {
    if (std::size_t n = dropTerminalReport(s); n != 0) return n;
  }
  if (b == '[') return decodeCsi(s, 2, false, pasting, out);
  if (b == 'O') return decodeSs3(s, 2, false, out);
  if (b == kEscape) {
    if (s.size() < 3) return kIncomplete;
    if (byteAt(s, 2) == '[') return decodeCsi(s, 3, true, pasting, out);
    if (byteAt(s, 2) == 'O') return decodeSs3(s, 3, true, out);
    return 2;  // Alt+Escape: not delivered
  }
  std::size_t n = decodeCharacter(s.substr(1), true, forms, out);
  return n == kIncomplete ? kIncomplete : n + 1;
}

// An Escape inside a paste that is not its end marker: F12 (any modifier,
// any of its forms) is still the STOP key, so no paste can keep the break
// from coming; any other Escape is dropped and what follows is text.
std::size_t decodeStopInPaste(std::string_view s, Out& out) {
  if (s.size() < 2) return kIncomplete;
  if (byteAt(s, 1) != '[') return 1;
  SequenceBody body;
  if (scanSequence(s, 2, body) == kIncomplete) return kIncomplete;
  const bool tildeFinal = body.final == '~' || body.final == '$' || body.final == '^' || body.final == '@';
  if (!body.complete || !body.understood || !tildeFinal || body.params.empty() || body.params[0] != 24) return 1;
  out.emplace_back(BreakKey::stop);
  return body.end;
}

// Pasted text up to the end marker. Only text is delivered: the control
// bytes of a paste other than Tab, LF and CR are dropped, so pasted bytes
// never act as the break, pause or editing keys.
std::size_t decodePasted(std::string_view s, TerminalEncoding encoding, bool& pasting, Out& out) {
  static constexpr std::string_view endMarker = "\x1b[201~";
  std::uint8_t b = byteAt(s, 0);
  if (b == kEscape) {
    std::size_t n = std::min(s.size(), endMarker.size());
    if (s.substr(0, n) == endMarker.substr(0, n)) {
      if (n < endMarker.size()) return kIncomplete;
      pasting = false;
      return n;
    }
    return decodeStopInPaste(s, out);
  }
  if (b < 0x80) {
    if (b == 9 || b == 10 || b == 13 || (b >= 0x20 && b <= 0x7E)) out.emplace_back(KeyEvent::character(b));
    return 1;
  }
  return decodeNonAscii(s, encoding, out);
}

std::size_t decodeOne(std::string_view s, const TerminalForms& forms, bool& pasting, Out& out) {
  if (pasting) return decodePasted(s, forms.encoding, pasting, out);
  if (byteAt(s, 0) == kEscape) return decodeEscape(s, forms, pasting, out);
  return decodeCharacter(s, false, forms, out);
}

// Where a step that took all of s (from an Escape on) leaves an over-long
// sequence body that may still go on: in its parameter bytes or in its
// intermediate bytes; none when s is not such a step.
KeyDecoder::Dropping overLongAtEnd(std::string_view s) {
  if (s.size() < 2 || byteAt(s, 0) != kEscape) return KeyDecoder::Dropping::none;
  std::size_t start = 1;
  if (byteAt(s, 1) == kEscape) start = 2;
  if (start >= s.size() || (s[start] != '[' && s[start] != 'O')) return KeyDecoder::Dropping::none;
  ++start;
  std::size_t i = start;
  while (i < s.size() && isParameterByte(byteAt(s, i))) ++i;
  const bool intermediates = i < s.size();
  while (i < s.size() && isIntermediateByte(byteAt(s, i))) ++i;
  if (i < s.size() || i - start <= kMaxSequenceBody) return KeyDecoder::Dropping::none;
  return intermediates ? KeyDecoder::Dropping::intermediates : KeyDecoder::Dropping::parameters;
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeyString> keyStrings, TerminalEncoding encoding,
                       std::optional<std::uint8_t> suspendByte)
    : encoding_(encoding) {
  if (suspendByte && *suspendByte < 0x80 && *suspendByte != kEscape) suspendByte_ = suspendByte;
  for (KeyString& k : keyStrings) {
    if (k.bytes.size() >= 2 && byteAt(k.bytes, 0) == kEscape) keyStrings_.push_back(std::move(k));
  }
  std::stable_sort(keyStrings_.begin(), keyStrings_.end(),
                   [](const KeyString& a, const KeyString& b) { return a.bytes.size() > b.bytes.size(); });
}

std::vector<DecodedKey> KeyDecoder::feed(std::string_view bytes, TimePoint now) {
  std::vector<DecodedKey> out;
  settleDue(now, out);
  if (bytes.empty()) return out;
  // An over-long sequence goes on only while its bytes come without a pause.
  if (dropping_ != Dropping::none && now >= pendingSince_ + escapeTimeout) dropping_ = Dropping::none;
  pending_.append(bytes);
  pendingSince_ = now;
  decode(false, out);
  return out;
}

std::vector<DecodedKey> KeyDecoder::timeout(TimePoint now) {
  std::vector<DecodedKey> out;
  settleDue(now, out);
  return out;
}

void KeyDecoder::settleDue(TimePoint now, std::vector<DecodedKey>& out) {
  if (escapeDue() && now >= *escapeDue()) decode(true, out);
  if (pasting_ && now >= pasteBegan_ + pasteTimeout) {
    // A paste whose end never came: what follows is typed again.
    pasting_ = false;
    decode(false, out);
  }
}

std::optional<KeyDecoder::TimePoint> KeyDecoder::escapeDue() const {
  if (pending_.empty() || static_cast<std::uint8_t>(pending_[0]) != kEscape) return std::nullopt;
  return pendingSince_ + escapeTimeout;
}

std::optional<KeyDecoder::TimePoint> KeyDecoder::deadline() const {
  std::optional<TimePoint> due = escapeDue();
  if (pasting_ && (!due || pasteBegan_ + pasteTimeout < *due)) due = pasteBegan_ + pasteTimeout;
  return due;
}

void KeyDecoder::decode(bool settle, std::vector<DecodedKey>& out) {
  std::string_view all(pending_);
  std::size_t pos = skipDropped(all);
  std::size_t lastStep = pos;
  bool lastStepPasting = true;
  while (pos < all.size()) {
    lastStep = pos;
    lastStepPasting = pasting_;
    std::size_t n = decodeOne(all.substr(pos), {keyStrings_, encoding_, suspendByte_}, pasting_, out);
    if (pasting_ && !lastStepPasting) pasteBegan_ = pendingSince_;
    if (n == kIncomplete) {
      if (!settle || static_cast<std::uint8_t>(all[pos]) != kEscape) break;
      // Given up: the Escape is the Escape key (inside a paste, not text),
      // and what follows it is decoded afresh. Before ] and P, which begin
      // a terminal's answers and otherwise nothing, it was Alt.
      const bool altPrefix = pos + 1 < all.size() && (all[pos + 1] == ']' || all[pos + 1] == 'P');
      if (!pasting_ && !altPrefix) out.emplace_back(KeyEvent::character(kEscape));
      n = 1;
    }
    pos += n;
  }
  if (pos == all.size() && lastStep < pos && !lastStepPasting) dropping_ = overLongAtEnd(all.substr(lastStep));
  pending_.erase(0, pos);
}

std::size_t KeyDecoder::skipDropped(std::string_view bytes) {
  std::size_t pos = 0;
  if (dropping_ == Dropping::parameters) {
    while (pos < bytes.size() && isParameterByte(byteAt(bytes, pos))) ++pos;
    if (pos < bytes.size()) dropping_ = Dropping::intermediates;
  }
  if (dropping_ == Dropping::intermediates) {
    while (pos < bytes.size() && isIntermediateByte(byteAt(bytes, pos))) ++pos;
    if (pos < bytes.size()) {
      if (isFinalByte(byteAt(bytes, pos))) ++pos;
      dropping_ = Dropping::none;
    }
  }
  return pos;
}

}  // namespace vorna
