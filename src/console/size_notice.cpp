/*
 * Builds the lines of the size notice and does the line breaking they need. sizeNoticeLines picks
 * statements from the facts it is given, converts the Japanese ones from UTF-8 to Shift-JIS and
 * passes each through wrapToWidth. That function has the text cut into unbreakable units, then
 * fills lines with them greedily, counting display columns rather than bytes. No state is kept
 * between calls except two constant tables of punctuation marks.
 */
#include "console/size_notice.h"

#include <cstdint>
#include <utility>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

// Counts a lead byte with a byte after it as two columns, and a lead byte at the very end as one.
// unitsOf and wrapToWidth step through text by the same rule, so widths and cuts agree; change all
// three together.
int widthOf(std::string_view text) {
  int columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    const bool wide = isLeadByte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size();
    columns += wide ? 2 : 1;
    i += wide ? 2 : 1;
  }
  return columns;
}

// True when character (two bytes) is one of marks (Shift-JIS).
bool isOneOf(std::string_view character, const std::string& marks) {
  // Steps by whole characters, since a match at an odd offset would pair the second byte of one
  // mark with the first of the next.
  for (std::size_t k = 0; k + 1 < marks.size(); k += 2) {
    if (marks.compare(k, 2, character) == 0) return true;
  }
  return false;
}

// A piece of text that is never broken unless it is longer than a line.
struct Unit {
  std::string text;
  bool blankBefore = false;
  bool endsWide = false;  // its last character is a full-width one
};

// Collects characters into units, gluing each to the unit before it where no break is allowed. A
// blank is not stored but noted as blankBefore on the next unit, so a run of blanks counts as one.
std::vector<Unit> unitsOf(std::string_view text) {
  static const std::string closing = sjis("、。」）！？");
  static const std::string opening = sjis("「（");
  std::vector<Unit> units;
  bool blank = false;
  for (std::size_t i = 0; i < text.size();) {
    const bool twoBytes = isLeadByte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size();
    const std::string_view character = text.substr(i, twoBytes ? 2 : 1);
    i += character.size();
    if (character == " ") {
      blank = true;
      continue;
    }
    bool glued = false;
    if (!blank && !units.empty()) {
      const Unit& last = units.back();
      // endsWide guarantees at least two bytes in last.text, so the subtraction cannot wrap below
      // zero.
      const bool afterOpening =
          last.endsWide && isOneOf(std::string_view(last.text).substr(last.text.size() - 2), opening);
      if (twoBytes) {
        glued = afterOpening || isOneOf(character, closing);
      } else {
        // A narrow character continues a narrow one, which is how words form; after a full-width
        // one it starts a new unit unless it is punctuation.
        glued =
            afterOpening || !last.endsWide || std::string_view(".,;:)!?").find(character[0]) != std::string_view::npos;
      }
    }
    if (glued) {
      units.back().text += character;
      units.back().endsWide = twoBytes;
    } else {
      units.push_back({std::string(character), blank, twoBytes});
    }
    blank = false;
  }
  // "80 x 25": a size is read as one.
  for (std::size_t k = 1; k + 1 < units.size(); ++k) {
    // "80", "x", "25." become the one unit "80 x 25.", which keeps the blankBefore of "80".
    if (units[k].text == "x" && units[k].blankBefore && units[k + 1].blankBefore && !units[k - 1].endsWide) {
      units[k - 1].text += " x " + units[k + 1].text;
      units[k - 1].endsWide = units[k + 1].endsWide;
      units.erase(units.begin() + static_cast<std::ptrdiff_t>(k), units.begin() + static_cast<std::ptrdiff_t>(k) + 2);
    }
  }
  return units;
}

}  // namespace

std::vector<std::string> wrapToWidth(std::string_view text, int columns) {
  std::vector<std::string> lines;
  std::string line;
  int used = 0;
  auto flush = [&] {
    if (!line.empty()) lines.push_back(line);
    line.clear();
    used = 0;
  };
  for (const Unit& unit : unitsOf(text)) {
    const int width = widthOf(unit.text);
    int blank = !line.empty() && unit.blankBefore ? 1 : 0;
    // With 20 columns, "This terminal is" uses 16; "80 x 24;" needs 1 + 8 more, so it opens the
    // next line without its blank.
    if (!line.empty() && used + blank + width > columns) {
      flush();
      blank = 0;
    }
    if (width <= columns - used - blank) {
      line.append(static_cast<std::size_t>(blank), ' ');
      line += unit.text;
      used += blank + width;
      continue;
    }
    // Longer than a line: broken where the line is full.
    for (std::size_t i = 0; i < unit.text.size();) {
      const bool wide = isLeadByte(static_cast<std::uint8_t>(unit.text[i])) && i + 1 < unit.text.size();
      const int w = wide ? 2 : 1;
      if (used + w > columns) flush();
      // A character wider than the whole line is dropped; i still advances, so the loop ends even
      // with zero columns.
      if (w <= columns) {
        line.append(unit.text, i, wide ? 2 : 1);
        used += w;
      }
      i += wide ? 2 : 1;
    }
  }
  flush();
  return lines;
}

std::vector<std::string> sizeNoticeLines(const SizeNoticeFacts& f) {
  struct Statement {
    std::string japanese, english;  // UTF-8
  };
  const auto size = [](int columns, int rows) { return std::to_string(columns) + " x " + std::to_string(rows); };
  const std::string needed = size(f.neededColumns, f.neededRows);
  const std::string found = size(f.columns, f.rows);
  std::vector<Statement> statements = {
      {"この端末は " + found + " です。Vorna には " + needed + " が必要です。",
       "This terminal is " + found + "; Vorna needs " + needed + "."},
  };
  if (f.row25InUse && f.functionKeyRow) {
    statements.push_back({"25 行目にファンクションキーの行が出ています。CTRL+T で消せます。",
                          "Row 25 holds the function-key row; CTRL+T hides it."});
  } else if (f.row25InUse) {
    statements.push_back({"25 行目に表示があります。", "Row 25 is in use."});
  }
  statements.push_back(
      {"終わるには CTRL+C を押し、続けて何かキーを押してください。", "To quit, press CTRL+C, then any key."});
  statements.push_back({"ウィンドウを広げてください。tmux では「tmux set status off」で 1 行増えます。",
                        "Please enlarge the window; in tmux, \"tmux set status off\" gives one more row."});
  if (f.kitty) {
    // The command once, on lines of its own, for both languages. Without
    // remember_window_size=no kitty takes the size its last window had.
    statements.push_back({"kitty を 80 x 25 で開くには、こう起動します:", "To open kitty at 80 x 25, start it as:"});
    // The empty Japanese text is skipped below, so the command appears once.
    statements.push_back(
        {"", "kitty -o remember_window_size=no -o initial_window_width=80c -o initial_window_height=25c"});
  }
  std::vector<std::string> lines;
  for (const Statement& s : statements) {
    if (!s.japanese.empty()) {
      for (std::string& l : wrapToWidth(sjis(s.japanese), f.columns)) lines.push_back(std::move(l));
    }
    for (std::string& l : wrapToWidth(s.english, f.columns)) lines.push_back(std::move(l));
  }
  return lines;
}

}  // namespace vorna
