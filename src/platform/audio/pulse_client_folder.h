#pragma once
// A folder of the program's own for PulseAudio's client library, where it
// would otherwise write into HOME.
//
// Without XDG_RUNTIME_DIR, libpulse keeps its runtime files in a folder it
// makes in the temporary directory, linked from
// ~/.config/pulse/<machine id>-runtime, and leaves both behind; and a client
// that finds no cookie writes a new one, ~/.config/pulse/cookie. Where no
// PulseAudio has ever been in this HOME (no pulse folder, no cookie) and
// none of libpulse's own variables is set, neither can reach or
// authenticate to any server, so the program points PULSE_RUNTIME_PATH and
// PULSE_COOKIE into a private folder (mode 0700, in TMPDIR or /tmp) and
// removes it at the end. The cookie stays libpulse's own choice under an X
// display, whose server may publish its cookie on the display (a cookie
// named by PULSE_COOKIE would come before it). Otherwise nothing is
// changed: the user's runtime link and cookie serve as they always have.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/system/environment.h"

namespace vorna {

// What of libpulse's goes into a folder of the program's own.
struct PulseFolderPlan {
  bool runtime = false;  // PULSE_RUNTIME_PATH
  bool cookie = false;   // PULSE_COOKIE
};
// present tells whether a path exists (a link counts, even a dangling one).
PulseFolderPlan planPulseFolder(const EnvironmentLookup& environment,
                                const std::function<bool(const std::filesystem::path&)>& present);

class PulseClientFolder {
 public:
  // Makes the folder and sets the variables that planPulseFolder names for
  // the process's environment. Before any other thread runs
  // (it changes the environment); a folder that cannot be made leaves
  // libpulse as it is.
  PulseClientFolder();
  ~PulseClientFolder();  // remove()
  PulseClientFolder(const PulseClientFolder&) = delete;
  PulseClientFolder& operator=(const PulseClientFolder&) = delete;

  // The folder, empty when none was made (or once removed).
  std::filesystem::path folder();
  // Removes the folder and what libpulse put in it (once; then a no-op).
  // From any thread: the signal thread's end calls it too.
  void remove();

 private:
  std::mutex mutex_;
  std::filesystem::path folder_;
};

}  // namespace vorna
