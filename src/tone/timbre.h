#pragma once
// The timbres the tone generator can sound: the square wave (the quiz's
// own), four more synthesised ones, a mix that takes a different one of
// those for every note, and gm, an instrument outside the synthesiser (a
// General MIDI program, tone/instrument.h).

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

enum class Timbre { square, sine, triangle, sawtooth, pluck, piano, mix, gm };

// Every timbre a note can sound in (all but mix), in the order they are
// named in the setting.
inline constexpr std::array<Timbre, 6> soundingTimbres = {Timbre::square,   Timbre::sine,  Timbre::triangle,
                                                          Timbre::sawtooth, Timbre::pluck, Timbre::piano};

// The timbre's name as the setting spells it ("square", ..., "mix"; "gm"
// for any General MIDI program).
std::string_view timbreName(Timbre timbre);
// As the setting spells a note's timbre, with its General MIDI program:
// "gm:N" for gm and program N (1 to 128); any other timbre by its name
// alone, as is gm with no program in range ("gm").
std::string timbreName(Timbre timbre, int gmProgram);
// The timbre of that exact name; nullopt for any other text (also "gm",
// which the setting takes only with its program, "gm:N").
std::optional<Timbre> parseTimbre(std::string_view name);

}  // namespace vorna
