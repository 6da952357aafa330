#pragma once
// libfluidsynth, loaded when first needed (dlopen of libfluidsynth.so.3,
// Debian's libfluidsynth3) rather than linked: the program runs without
// it, and only the gm: timbre needs it. Only the functions the General
// MIDI instrument calls, declared here with FluidSynth's own signatures
// (its handles are opaque), so no header of it is needed to build.

#include <string>
#include <string_view>

namespace vorna {

struct FluidLibrary {
  using Settings = void;  // fluid_settings_t
  using Synth = void;     // fluid_synth_t
  using LogFunction = void (*)(int level, const char* message, void* data);

  Settings* (*new_settings)();
  void (*delete_settings)(Settings*);
  int (*settings_setnum)(Settings*, const char* name, double value);
  int (*settings_setint)(Settings*, const char* name, int value);
  Synth* (*new_synth)(Settings*);
  void (*delete_synth)(Synth*);
  int (*sfload)(Synth*, const char* filename, int resetPresets);
  int (*program_select)(Synth*, int channel, int soundFontId, int bank, int preset);
  int (*noteon)(Synth*, int channel, int key, int velocity);
  int (*noteoff)(Synth*, int channel, int key);
  int (*all_sounds_off)(Synth*, int channel);
  int (*activate_key_tuning)(Synth*, int bank, int program, const char* name, const double* pitch, int apply);
  int (*activate_tuning)(Synth*, int channel, int bank, int program, int apply);
  int (*tune_notes)(Synth*, int bank, int program, int count, const int* keys, const double* pitch, int apply);
  // Adds frames samples of every audio group to out[2 g] (left) and
  // out[2 g + 1] (right).
  int (*process)(Synth*, int frames, int effectCount, float** effects, int outCount, float** out);
  int (*get_active_voice_count)(Synth*);
  LogFunction (*set_log_function)(int level, LogFunction function, void* data);
  const char* (*version_str)();
};

struct FluidLibraryResult {
  const FluidLibrary* library = nullptr;  // loaded once, never unloaded
  std::string error;                      // when library is null: why, for the user
};

// The library's usual name.
inline constexpr const char* fluidLibraryName = "libfluidsynth.so.3";

// FluidSynth's functions from the library of that name (a test gives
// another), loaded on the first call for it (thread-safe); the same answer
// every time after.
const FluidLibraryResult& fluidLibrary(std::string_view soname = fluidLibraryName);

}  // namespace vorna
