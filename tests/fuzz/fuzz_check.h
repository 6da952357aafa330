#pragma once
// The fuzz targets' property check: a broken property prints what broke
// and aborts, which libFuzzer reports as a crash and saves the input for.

#include <cstdio>
#include <cstdlib>

namespace vorna::fuzz {

[[noreturn]] inline void propertyBroken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

}  // namespace vorna::fuzz

#define FUZZ_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0) : ::vorna::fuzz::propertyBroken(#condition, __FILE__, __LINE__))
