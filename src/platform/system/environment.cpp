/*
 * Wraps getenv and copies the value, so a variable set to nothing gives an empty string, not
 * nullopt.
 */
#include "platform/system/environment.h"

#include <cstdlib>

namespace vorna {

EnvironmentLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace vorna
