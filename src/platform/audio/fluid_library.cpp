/*
 * Resolves FluidSynth's functions at run time into a table of pointers and remembers the outcome
 * for each library name. A request takes the lock and searches a static map; only a miss opens the
 * library, binds the symbols and silences its log. A failure is kept like a success, so a later
 * call with the same name returns the same error without trying again.
 */
#include "platform/audio/fluid_library.h"

#include <dlfcn.h>

#include <functional>
#include <map>
#include <mutex>
#include <type_traits>

namespace vorna {
namespace {

// FluidSynth's log levels, panic to debug.
constexpr int logLevels = 5;

FluidLibraryResult load(const std::string& soname, FluidLibrary& library) {
  FluidLibraryResult result;
  void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    result.error = "FluidSynth's library cannot be loaded (install libfluidsynth3): " + std::string(why ? why : soname);
    return result;
  }
  std::string missing;
  auto bind = [&](auto& function, const char* name) {
    // The cast takes its type from the struct's field, so the signature declared there decides how
    // the function is called. Binding goes on after a miss, but only the first absent name is kept
    // for the error.
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
    if (function == nullptr && missing.empty()) missing = name;
  };
  bind(library.new_settings, "new_fluid_settings");
  bind(library.delete_settings, "delete_fluid_settings");
  bind(library.settings_setnum, "fluid_settings_setnum");
  bind(library.settings_setint, "fluid_settings_setint");
  bind(library.new_synth, "new_fluid_synth");
  bind(library.delete_synth, "delete_fluid_synth");
  bind(library.sfload, "fluid_synth_sfload");
  bind(library.program_select, "fluid_synth_program_select");
  bind(library.noteon, "fluid_synth_noteon");
  bind(library.noteoff, "fluid_synth_noteoff");
  bind(library.all_sounds_off, "fluid_synth_all_sounds_off");
  bind(library.activate_key_tuning, "fluid_synth_activate_key_tuning");
  bind(library.activate_tuning, "fluid_synth_activate_tuning");
  bind(library.tune_notes, "fluid_synth_tune_notes");
  bind(library.process, "fluid_synth_process");
  bind(library.get_active_voice_count, "fluid_synth_get_active_voice_count");
  bind(library.set_log_function, "fluid_set_log_function");
  bind(library.version_str, "fluid_version_str");
  if (!missing.empty()) {
    result.error = "FluidSynth's library " + soname + " lacks " + missing;
    return result;
  }
  // Its messages would land on the quiz's screen: the instrument reports
  // what fails through the calls' results instead.
  for (int level = 0; level < logLevels; ++level) library.set_log_function(level, nullptr, nullptr);
  // Set last: a non-null library means that every pointer was bound.
  result.library = &library;
  return result;
}

}  // namespace

const FluidLibraryResult& fluidLibrary(std::string_view soname) {
  static std::mutex mutex;
  // Node-based: the entries and libraries stay where they are.
  static std::map<std::string, std::pair<FluidLibrary, FluidLibraryResult>, std::less<>> loaded;
  // Held through the load as well, so a second first caller waits for the result instead of
  // loading again.
  const std::lock_guard lock(mutex);
  auto found = loaded.find(soname);
  if (found == loaded.end()) {
    // The entry is made before loading because the result keeps a pointer to the library inside
    // it.
    found = loaded.try_emplace(std::string(soname)).first;
    found->second.second = load(found->first, found->second.first);
  }
  return found->second.second;
}

}  // namespace vorna
