#pragma once
// A terminfo entry compiled with tic into a fresh temporary folder, for a
// test that runs a program (or the library) with TERMINFO pointing there.
// Nothing is written anywhere else (tic alone would write to ~/.terminfo).

#include <string>

#include "support/temporary_folder.h"

namespace vorna::test {

// A terminal whose keys send strings the built-in tables do not know:
// Delete CSI 91~, Insert 92~, Home 93~, End 94~, Page Up 95~, Page Down
// 96~, F11 97~, F12 98~; keypad transmit and local as xterm's.
inline constexpr const char* testTerminalName = "vorna-test";
extern const char* const testTerminalSource;

class TerminfoFolder : public TemporaryFolder {
 public:
  // Compiles source (terminfo source text); throws when tic fails.
  explicit TerminfoFolder(const std::string& source = testTerminalSource);
};

}  // namespace vorna::test
