/*
 * Turns timbres into their names and back, with one switch holding the spellings for both
 * directions.
 */
#include "tone/timbre.h"

namespace vorna {

std::string_view timbreName(Timbre timbre) {
  switch (timbre) {
    case Timbre::square: return "square";
    case Timbre::sine: return "sine";
    case Timbre::triangle: return "triangle";
    case Timbre::sawtooth: return "sawtooth";
    case Timbre::pluck: return "pluck";
    case Timbre::piano: return "piano";
    case Timbre::gm: return "gm";
    case Timbre::mix: break;
  }
  return "mix";
}

std::string timbreName(Timbre timbre, int gmProgram) {
  std::string name(timbreName(timbre));
  // A program of 0, as notes outside gm carry, adds no number.
  if (timbre == Timbre::gm && gmProgram >= 1 && gmProgram <= 128) name += ":" + std::to_string(gmProgram);
  return name;
}

std::optional<Timbre> parseTimbre(std::string_view name) {
  for (const Timbre timbre : soundingTimbres) {
    // gm is not among soundingTimbres, so its bare name matches nothing and ends as nullopt.
    if (timbreName(timbre) == name) return timbre;
  }
  if (name == timbreName(Timbre::mix)) return Timbre::mix;
  return std::nullopt;
}

}  // namespace vorna
