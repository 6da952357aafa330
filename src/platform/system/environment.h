#pragma once
// The process's environment, behind a lookup the settings and the
// adapters read it through (the tests give one of their own).

#include <functional>
#include <optional>
#include <string>

namespace vorna {

// Reads an environment variable: nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
EnvironmentLookup processEnvironment();

}  // namespace vorna
