/*
 * Swaps the process-wide LC_CTYPE briefly to read a codeset, so the call must not overlap other
 * threads' locale use.
 */
#include "platform/terminal/locale_encoding.h"

#include <langinfo.h>

#include <clocale>
#include <string>

namespace vorna {

TerminalEncoding localeEncoding() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, as the next setlocale may overwrite it.
  const std::string before = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return TerminalEncoding::utf8;
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, before.c_str());
  return terminalEncodingFor(codeset);
}

}  // namespace vorna
