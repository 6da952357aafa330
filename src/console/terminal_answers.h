#pragma once
// What the program asks the terminal at start, and reading its answers.
//
// Three questions go out in one write: the background colour (OSC 11), the
// cursor shape (DECRQSS for DECSCUSR) and the primary device attributes
// (DA1). Nearly every terminal answers DA1, and terminals answer in order,
// so once its answer is in, a question not yet answered will not be.
// Keys typed meanwhile arrive among the answers and are kept, in order.

#include <optional>
#include <string>
#include <string_view>

#include "console/colour_palette.h"

namespace vorna {

inline constexpr std::string_view terminalQuestions =
    "\x1b]11;?\x1b\\"
    "\x1bP$q q\x1b\\"
    "\x1b[c";

struct TerminalAnswers {
  std::optional<Rgb24> background;  // the default background, as OSC 11 gave it
  std::optional<int> cursorShape;   // the DECSCUSR number (0..6) in force
  bool complete = false;            // the DA1 answer has come
};

// Takes the complete answers out of bytes (what the terminal sent since the
// questions), leaving everything else in it, in order: keys typed, and the
// start of an answer still on its way. Answers found are added to answers.
void takeTerminalAnswers(std::string& bytes, TerminalAnswers& answers);

// Whether a terminal of type term (TERM) is worth asking: not the Linux
// console, which answers neither question and shows the shape question's
// body as text, nor a dumb terminal.
bool worthAsking(std::string_view term);

// Whether a background colour is light (relative luminance above one half).
bool isLight(const Rgb24& colour);

}  // namespace vorna
