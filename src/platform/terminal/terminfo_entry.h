#pragma once
// What the program takes from a terminal's terminfo entry (ncurses'
// terminfo library): the strings that switch the keypad to transmit mode
// and back, and the strings its keys send in that mode.

#include <optional>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace vorna {

struct TerminfoEntry {
  std::string keypadTransmit;  // smkx; empty when the entry has none
  std::string keypadLocal;     // rmkx
  // F1..F12, the cursor keys, Home, End, Insert, Delete, Page Up and Page
  // Down, as far as the entry names them.
  std::vector<KeyString> keys;
};

// The entry of terminal type term (TERM), looked up where ncurses looks
// (TERMINFO, ~/.terminfo, TERMINFO_DIRS, the system's folders); nullopt
// when there is none. Writes nothing anywhere.
std::optional<TerminfoEntry> readTerminfoEntry(const char* term);

}  // namespace vorna
