#pragma once
// The eight colours of the screen and how a terminal is told them.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorna {

enum class ColourMode : std::uint8_t {
  ansi8,       // SGR 30-37 / 40-47: the terminal's own palette
  trueColour,  // SGR 38;2 / 48;2 with the screen's exact colours
};

// The mode the COLORTERM value announces ("truecolor" or "24bit" give
// trueColour); nullptr (unset) or anything else gives ansi8.
ColourMode colourModeFor(const char* colorterm);

struct Rgb24 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb24&, const Rgb24&) = default;
};

// Colour 0..7 (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 yellow, 7 white) as full-intensity RGB.
Rgb24 colourRgb(int colour);

// The ANSI colour number 0..7 (the digit after 3 or 4 in SGR) of colour 0..7.
int ansiColourNumber(int colour);

// Colours as the renderer sends them: 0..7, or defaultColour for the
// terminal's own foreground or background.
inline constexpr int defaultColour = 8;

// Appends the SGR parameters (without ESC [ and m) that select colour as
// the foreground or the background, e.g. "34", "48;2;0;0;255", "39".
void appendForeground(std::string& out, int colour, ColourMode mode);
void appendBackground(std::string& out, int colour, ColourMode mode);

}  // namespace vorna
