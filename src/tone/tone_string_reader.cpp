/*
 * Reads a tone string through a small stack of texts, each level with its own offset, and depth_
 * naming the level being read. After start, the user alternates nextCommand with the calls that
 * read a command's parts; these build on peek, which skips blanks, and take, which steps over one
 * character. enterVariable pushes a variable's text, and nextCommand drops back to the calling
 * text when that one is used up. Errors are raised, not returned.
 */
#include "tone/tone_string_reader.h"

#include <optional>

#include "runtime/run_time_error.h"
#include "runtime/single.h"
#include "tone/tone_player.h"

namespace vorna {

namespace {

[[noreturn]] void malformed() { raiseError(errorNumber::argumentRange); }

}  // namespace

void ToneStringReader::start(std::string_view text) {
  depth_ = 0;
  views_[0] = text;
  offsets_[0] = 0;
}

// Restores only the depth and that level's offset, not the text, so the position is good only
// while the same string is still held at its depth.
void ToneStringReader::setPosition(Position at) {
  depth_ = at.depth;
  offsets_[depth_] = at.offset;
}

void ToneStringReader::skipBlanks() {
  const std::string_view text = current();
  std::size_t& offset = offsets_[depth_];
  while (offset < text.size() && (text[offset] == ' ' || text[offset] == '\t')) {
    ++offset;
  }
}

bool ToneStringReader::nextCommand() {
  for (;;) {
    skipBlanks();
    if (offsets_[depth_] < current().size()) {
      return true;
    }
    if (depth_ == 0) {
      return false;
    }
    // The calling string's offset already stands after the reference and its semicolon, so reading
    // resumes there. The loop drops several levels when the callers have ended too.
    --depth_;
  }
}

int ToneStringReader::peek() {
  skipBlanks();
  const std::string_view text = current();
  const std::size_t offset = offsets_[depth_];
  if (offset >= text.size()) {
    return end;
  }
  // Through unsigned char, bytes from 128 up stay positive and cannot be mistaken for end, which
  // is -1.
  const int c = static_cast<unsigned char>(text[offset]);
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

void ToneStringReader::take() {
  if (offsets_[depth_] < current().size()) {
    ++offsets_[depth_];
  }
}

int ToneStringReader::takeRequired() {
  const int c = peek();
  if (c == end) {
    malformed();
  }
  take();
  return c;
}

void ToneStringReader::skipSemicolon() {
  if (peek() == ';') {
    take();
  }
}

// At the end of the text "12345" gives 12345, but "12345;" is refused at the 5. Since peek skips
// blanks, "1 2" reads as 12.
long ToneStringReader::readDigits() {
  long value = 0;
  for (int count = 0; count < 4 && isDigit(peek()); ++count) {
    value = value * 10 + (peek() - '0');
    take();
  }
  if (isDigit(peek())) {
    // A fifth digit only as the very last character of the string.
    if (offsets_[depth_] + 1 != current().size()) {
      malformed();
    }
    value = value * 10 + (peek() - '0');
    take();
  }
  return value;
}

// Reads the bytes directly, as peek would skip blanks and fold letters inside the address. Address
// bytes 0x34 and 0x12 give 0x1234.
ToneStringReader::Reference ToneStringReader::readReference() {
  skipBlanks();
  const std::string_view text = current();
  std::size_t& offset = offsets_[depth_];
  if (text.size() - offset < 3) {
    malformed();
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[offset + i]); };
  const Reference reference{byte(0), static_cast<std::uint16_t>(byte(1) | (byte(2) << 8))};
  if (reference.typeCode >= typeCodeLimit) {
    malformed();
  }
  offset += 3;
  return reference;
}

long ToneStringReader::readNumber(const ToneVariables* variables) {
  int c = peek();
  if (c == end || isLetter(c)) {
    malformed();  // the number is missing
  }
  bool negative = false;
  while (c == '+' || c == '-') {
    // Each minus flips the sign, so "--5" is 5 and "-+5" is -5.
    negative = negative != (c == '-');
    take();
    c = peek();
    if (c == end) {
      malformed();
    }
  }
  long value = 0;
  if (isDigit(c)) {
    value = readDigits();
  } else if (c == '=') {
    take();
    const Reference reference = readReference();
    if (variables == nullptr) {
      malformed();
    }
    const std::optional<double> number = variables->numberVariable(reference.typeCode, reference.address);
    if (!number) {
      raiseError(errorNumber::typeMismatch);
    }
    value = roundToInteger(Double(*number));  // error 6 beyond 16 bits
  } else {
    malformed();
  }
  skipSemicolon();
  return negative ? -value : value;
}

void ToneStringReader::enterVariable(const ToneVariables* variables) {
  const Reference reference = readReference();
  if (variables == nullptr) {
    malformed();
  }
  std::optional<std::string> text;
  if (reference.typeCode == stringTypeCode) {
    text = variables->stringVariable(reference.typeCode, reference.address);
  }
  if (!text) {
    raiseError(errorNumber::typeMismatch);
  }
  // Must come before the new level is pushed, because the semicolon belongs to the calling string.
  skipSemicolon();
  // Depths 0 to 5 are usable, so entering from depth 5 fails. This also ends a string that enters
  // itself.
  if (depth_ + 1 >= maxDepth) {
    raiseError(errorNumber::outOfMemory);
  }
  ++depth_;
  // The text is moved into its level first, and the view then taken from there, so that it refers
  // to storage that lasts while the level is read.
  held_[depth_] = std::move(*text);
  views_[depth_] = held_[depth_];
  offsets_[depth_] = 0;
}

}  // namespace vorna
