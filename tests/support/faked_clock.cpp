/*
 * Turns a start moment into environment entries for a program, by probing fixed install paths for
 * libfaketime.
 */
#include "support/faked_clock.h"

#include <unistd.h>

namespace vorna::test {

std::optional<std::vector<std::string>> fakedClockEnvironment(std::string_view start) {
  static const char* const candidates[] = {
      "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/faketime/libfaketime.so.1",
  };
  for (const char* library : candidates) {
    // The first readable path wins, so the order of candidates decides when several exist.
    if (::access(library, R_OK) == 0) {
      return std::vector<std::string>{std::string("LD_PRELOAD=") + library, "FAKETIME=" + std::string(start)};
    }
  }
  return std::nullopt;
}

}  // namespace vorna::test
