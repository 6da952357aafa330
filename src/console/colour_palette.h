#pragma once
// The eight colours of the screen and how a terminal is told them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

enum class ColourMode : std::uint8_t {
  ansi8,       // SGR 30-37 / 40-47: the terminal's own palette
  ansi256,     // SGR 38;5 / 48;5 with the 256-colour cube's exact colours
  trueColour,  // SGR 38;2 / 48;2 with the screen's exact colours
};

// What the environment says about the terminal's colours.
struct ColourEnvironment {
  const char* term = nullptr;       // TERM; nullptr when unset
  const char* colorterm = nullptr;  // COLORTERM; nullptr when unset
  bool insideTmux = false;          // TMUX is set: a screen-like TERM is tmux's
};

// The mode for a terminal:
// - TERM of the Linux console (linux, linux-*): ansi8, whatever COLORTERM says;
// - TERM naming direct colour (*-direct): trueColour;
// - TERM of GNU screen (screen, screen.*, screen-*) outside tmux: screen
//   passes no direct colour, and COLORTERM comes from the terminal screen
//   runs in, so it is not believed: ansi256 when TERM says 256color, else
//   ansi8;
// - otherwise COLORTERM "truecolor" or "24bit" gives trueColour, and
//   anything else (unset included) ansi8.
ColourMode colourModeFor(const ColourEnvironment& environment);

// The values of the colour setting: "8", "256" or "24bit"; nullopt for
// any other text.
std::optional<ColourMode> parseColourMode(std::string_view text);

// What COLORFGBG (set by rxvt, konsole and the terminals started from them)
// says of the background: "fg;bg" or "fg;default;bg", colours by the
// terminal's sixteen: 0..6 and 8 are dark, 7 and 9..15 light. nullopt
// when it tells nothing ("default", no number, another form).
std::optional<bool> lightBackgroundFromColorFgBg(std::string_view value);

struct Rgb24 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb24&, const Rgb24&) = default;
};

// Colour 0..7 (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 yellow, 7 white) as full-intensity RGB.
Rgb24 colourRgb(int colour);

// The ANSI colour number 0..7 (the digit after 3 or 4 in SGR) of colour 0..7.
int ansiColourNumber(int colour);

// Colours as the renderer sends them: 0..7, defaultColour for the
// terminal's own foreground or background, and darkerColour(0..7) for the
// colour at half intensity (in the 256-colour and direct modes; the
// terminal's own palette has no such colour, and gives the colour itself).
inline constexpr int defaultColour = 8;
constexpr int darkerColour(int colour) { return 16 + (colour & 7); }

// Appends the SGR parameters (without ESC [ and m) that select colour as
// the foreground or the background, e.g. "34", "48;5;21", "48;2;0;0;255",
// "39".
void appendForeground(std::string& out, int colour, ColourMode mode);
void appendBackground(std::string& out, int colour, ColourMode mode);

}  // namespace vorna
