#pragma once
// The character set of the user's locale (LC_CTYPE, from LC_ALL, LC_CTYPE
// or LANG), as the terminal encoding the program speaks.

#include "runtime/terminal_encoding.h"

namespace vorna {

// Reads the codeset of the locale the environment names (setlocale +
// nl_langinfo(CODESET)) and puts the program's own LC_CTYPE back as it was,
// so nothing else changes. A locale that does not exist on the machine
// gives UTF-8, as C and POSIX do.
TerminalEncoding localeEncoding();

}  // namespace vorna
