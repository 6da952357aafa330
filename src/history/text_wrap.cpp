/*
 * Measures UTF-8 text in terminal columns and wraps it without splitting words or stranding
 * punctuation. Both public functions rest on characterAt, which decodes one character, and isWide,
 * which gives it one or two columns. For wrapping, piecesOf first joins characters into
 * unbreakable pieces, and wrappedText then fills each line greedily with them.
 */
#include "history/text_wrap.h"

#include <cctype>
#include <vector>

namespace vorna {

namespace {

struct Character {
  std::string_view bytes;
  char32_t code = 0;
};

// Needs at < text.size(). The lead byte alone sets the length, with no validation, and a sequence
// cut off by the text's end is shortened to what is left. For E3 81 82 the mask is 0x0F, so the
// code grows from 3 to 0xC1 to 0x3042.
Character characterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (at + length > text.size()) length = text.size() - at;
  char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return {text.substr(at, length), code};
}

// No range lies above U+FFE6, so characters beyond it count as one column.
bool isWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

bool closes(char32_t c) {
  return c == U'。' || c == U'、' || c == U'）' || c == U'」' || c == U'：' || c == U'％' || c == U'・' || c == U'ー' ||
         (c < 0x80 && c != ' ' && !std::isalnum(static_cast<int>(c)) && c != '(' && c != '"');
}

bool opens(char32_t c) { return c == U'（' || c == U'「' || c == '('; }

// The text cut into pieces that are never broken inside: a run of ASCII
// that is not a space, a wide character, one space.
struct Piece {
  std::string text;
  std::size_t width = 0;
  bool space = false;
  char32_t first = 0, last = 0;
};

std::vector<Piece> piecesOf(std::string_view text) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < text.size();) {
    const Character c = characterAt(text, i);
    i += c.bytes.size();
    const bool space = c.code == ' ';
    const bool wide = isWide(c.code);
    const bool joins =
        !pieces.empty() && !space && !pieces.back().space &&
        // A word of ASCII goes on; closing punctuation stays with what it closes.
        ((!wide && pieces.back().last < 0x80 && c.code < 0x80) || closes(c.code) || opens(pieces.back().last) ||
         // A note name keeps its bracketed rate: "C（45%）".
         (c.code == U'（' && pieces.back().last < 0x80));
    // Kana of inflections and particles stay with the word before them,
    // even across a space: "続けましょう", "B を".
    const bool kana = c.code >= 0x3041 && c.code <= 0x309F;
    // With "B を" the pieces are "B" and a space when the kana arrives: the space is popped and
    // added to "B", then the kana follows, giving one piece of 1 + 1 + 2 = 4 columns. At least two
    // pieces are required so that something stands before the space.
    if (kana && pieces.size() >= 2 && pieces.back().space) {
      const std::string gap = pieces.back().text;
      pieces.pop_back();
      pieces.back().text += gap;
      pieces.back().width += gap.size();
    } else if (!joins && !(kana && !pieces.empty() && !pieces.back().space)) {
      pieces.push_back({{}, 0, space, c.code, c.code});
    }
    Piece& p = pieces.back();
    p.text += c.bytes;
    p.width += wide ? 2 : 1;
    p.last = c.code;
  }
  return pieces;
}

}  // namespace

std::size_t displayWidth(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Character c = characterAt(text, i);
    columns += isWide(c.code) ? 2 : 1;
    i += c.bytes.size();
  }
  return columns;
}

std::string wrappedText(std::string_view text, std::size_t width, std::string_view firstIndent,
                        std::string_view indent) {
  std::string out(firstIndent);
  std::size_t column = displayWidth(firstIndent);
  std::size_t lineStart = column;
  std::string pendingSpace;
  for (const Piece& p : piecesOf(text)) {
    if (p.space) {
      // Spaces wait here until a word follows on the same line, so none is written at a line's
      // start or end.
      if (column > lineStart) pendingSpace += p.text;
      continue;
    }
    // At width 10 without indents, "abcd efgh ij" reaches column 9 after "efgh"; 9 + 1 + 2 = 12 is
    // too wide, so "ij" starts a new line. The first test keeps an overlong piece from breaking a
    // line that is still empty.
    if (column > lineStart && column + pendingSpace.size() + p.width > width) {
      out += "\n";
      out += indent;
      column = lineStart = displayWidth(indent);
      pendingSpace.clear();
    }
    out += pendingSpace;
    column += pendingSpace.size();
    pendingSpace.clear();
    out += p.text;
    column += p.width;
  }
  return out + "\n";
}

}  // namespace vorna
