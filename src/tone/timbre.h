#pragma once
// The timbres the tone generator can sound: the square wave (the quiz's
// own), four more synthesised ones, and a mix that takes a different one
// for every note.

#include <array>
#include <optional>
#include <string_view>

namespace vorna {

enum class Timbre { square, sine, triangle, sawtooth, pluck, piano, mix };

// Every timbre a note can sound in (all but mix), in the order they are
// named in the setting.
inline constexpr std::array<Timbre, 6> soundingTimbres = {Timbre::square,   Timbre::sine,  Timbre::triangle,
                                                          Timbre::sawtooth, Timbre::pluck, Timbre::piano};

// The timbre's name as the setting spells it ("square", ..., "mix").
std::string_view timbreName(Timbre timbre);
// The timbre of that exact name; nullopt for any other text.
std::optional<Timbre> parseTimbre(std::string_view name);

}  // namespace vorna
