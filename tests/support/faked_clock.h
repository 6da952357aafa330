#pragma once
// Runs a program with its clock starting at a given moment, through
// libfaketime preloaded directly. The faketime wrapper is not used: it keeps
// a named semaphore and shared memory per process id, which a killed run
// leaves behind and a later wrapper with the same process id then fails on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::test {

// The environment entries (LD_PRELOAD, FAKETIME) that start the clock at
// `start`, for example "@2026-01-01 12:00:30" (from .00 of that second);
// nullopt when libfaketime is not installed (Debian package faketime).
std::optional<std::vector<std::string>> fakedClockEnvironment(std::string_view start);

}  // namespace vorna::test
