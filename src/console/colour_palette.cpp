#include "console/colour_palette.h"

#include <array>
#include <cstring>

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

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

void appendColour(std::string& out, int colour, ColourMode mode, char layer) {
  out.push_back(layer);
  if (colour == defaultColour) {
    out.push_back('9');
    return;
  }
  if (mode == ColourMode::ansi8) {
    appendNumber(out, ansiColourNumber(colour));
    return;
  }
  const Rgb24 c = colourRgb(colour);
  out += "8;2;";
  appendNumber(out, c.r);
  out.push_back(';');
  appendNumber(out, c.g);
  out.push_back(';');
  appendNumber(out, c.b);
}

}  // namespace

ColourMode colourModeFor(const char* colorterm) {
  if (colorterm == nullptr) return ColourMode::ansi8;
  if (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0) {
    return ColourMode::trueColour;
  }
  return ColourMode::ansi8;
}

Rgb24 colourRgb(int colour) { return palette[static_cast<std::size_t>(colour & 7)]; }

int ansiColourNumber(int colour) { return ansi[static_cast<std::size_t>(colour & 7)]; }

void appendForeground(std::string& out, int colour, ColourMode mode) { appendColour(out, colour, mode, '3'); }

void appendBackground(std::string& out, int colour, ColourMode mode) { appendColour(out, colour, mode, '4'); }

}  // namespace vorna
