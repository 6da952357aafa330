/*
 * Chooses how colours are sent to a terminal and writes them as SGR parameters. colourModeFor
 * picks the mode from the environment, or parseColourMode reads a forced one; appendForeground and
 * appendBackground then pass it to appendColour, differing only in the leading digit. The palette
 * and ANSI tables share one index, the low three bits of the colour number.
 */
#include "console/colour_palette.h"

#include <algorithm>
#include <array>

namespace vorna {
namespace {

// Bit 0 blue, bit 1 green, bit 2 red, as the colour numbers run.
constexpr std::array<Rgb24, 8> palette{{
    {0, 0, 0},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {255, 255, 255},
}};

// ANSI numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white.
constexpr std::array<int, 8> ansi{{0, 4, 2, 6, 1, 5, 3, 7}};

// The same colours in the 256-colour cube (16 + 36 r + 6 g + b, each 0..5).
constexpr int cubeIndex(const Rgb24& c) { return 16 + 36 * (c.r / 51) + 6 * (c.g / 51) + c.b / 51; }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// The size test comes first because the subtraction would wrap round for a text shorter than the
// suffix.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

void appendColour(std::string& out, int colour, ColourMode mode, char layer) {
  out.push_back(layer);
  // Must come before the table lookups: defaultColour is 8, and 8 & 7 would turn it into black.
  if (colour == defaultColour) {
    out.push_back('9');
    return;
  }
  // The lookup drops the darker bit, so darkerColour(1), which is 17, gives 4 just as plain blue
  // does.
  if (mode == ColourMode::ansi8) {
    appendNumber(out, ansiColourNumber(colour));
    return;
  }
  Rgb24 c = colourRgb(colour);
  // Halving makes 255 into 127. In the cube 127 / 51 is 2, so darker blue is 16 + 2 = 18, where
  // full blue is 16 + 5 = 21.
  if (colour >= darkerColour(0))
    c = {static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2), static_cast<std::uint8_t>(c.b / 2)};
  if (mode == ColourMode::ansi256) {
    out += "8;5;";
    appendNumber(out, cubeIndex(c));
    return;
  }
  out += "8;2;";
  appendNumber(out, c.r);
  out.push_back(';');
  appendNumber(out, c.g);
  out.push_back(';');
  appendNumber(out, c.b);
}

}  // namespace

// The order of the tests decides: "screen-direct" gets trueColour before the screen rule sees it.
// Null pointers are read as empty text.
ColourMode colourModeFor(const ColourEnvironment& environment) {
  const std::string_view term = environment.term != nullptr ? environment.term : "";
  if (term == "linux" || startsWith(term, "linux-")) return ColourMode::ansi8;
  if (endsWith(term, "-direct")) return ColourMode::trueColour;
  // Inside tmux a screen-like TERM skips this rule and is judged by COLORTERM.
  const bool screen = term == "screen" || startsWith(term, "screen.") || startsWith(term, "screen-");
  if (screen && !environment.insideTmux) {
    return term.find("256color") != std::string_view::npos ? ColourMode::ansi256 : ColourMode::ansi8;
  }
  const std::string_view colorterm = environment.colorterm != nullptr ? environment.colorterm : "";
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourMode::trueColour;
  return ColourMode::ansi8;
}

std::optional<bool> lightBackgroundFromColorFgBg(std::string_view value) {
  // Fields are the semicolons plus one: "15;default;0" has three, and its last, 0, tells a dark
  // background.
  const std::size_t fields = static_cast<std::size_t>(std::count(value.begin(), value.end(), ';')) + 1;
  if (fields != 2 && fields != 3) return std::nullopt;
  const std::string_view background = value.substr(value.rfind(';') + 1);
  // Two digits at most keep the number small; "default" is refused here by its length.
  if (background.empty() || background.size() > 2) return std::nullopt;
  int colour = 0;
  for (char c : background) {
    if (c < '0' || c > '9') return std::nullopt;
    colour = colour * 10 + (c - '0');
  }
  if (colour > 15) return std::nullopt;
  return colour == 7 || colour >= 9;
}

std::optional<ColourMode> parseColourMode(std::string_view text) {
  if (text == "8") return ColourMode::ansi8;
  if (text == "256") return ColourMode::ansi256;
  if (text == "24bit") return ColourMode::trueColour;
  return std::nullopt;
}

// The mask keeps any int within the table, darker colours included.
Rgb24 colourRgb(int colour) { return palette[static_cast<std::size_t>(colour & 7)]; }

int ansiColourNumber(int colour) { return ansi[static_cast<std::size_t>(colour & 7)]; }

void appendForeground(std::string& out, int colour, ColourMode mode) { appendColour(out, colour, mode, '3'); }

void appendBackground(std::string& out, int colour, ColourMode mode) { appendColour(out, colour, mode, '4'); }

}  // namespace vorna
