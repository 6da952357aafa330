// Writes the band-limited step's table as a C++ source file of constant
// data, so that the program carries the numbers instead of computing them
// at start. Each float is written in hexadecimal form, which reads back to
// the same bits.
// Usage: write_band_limited_step_table OUTPUT.cpp

#include <cstdio>

#include "tone/band_limited_step_design.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const auto table = vorna::designBandLimitedStepTable();
  std::fprintf(out,
               "// Written by write_band_limited_step_table at build time; do not edit.\n"
               "#include \"tone/band_limited_step.h\"\n\n"
               "namespace vorna {\n\n"
               "namespace {\n"
               "constexpr BandLimitedStep::Tap table[] = {\n");
  for (const auto& tap : table) {
    std::fprintf(out, "{%af,%af},\n", static_cast<double>(tap.value), static_cast<double>(tap.slope));
  }
  std::fprintf(out,
               "};\n"
               "static_assert(sizeof table / sizeof table[0] == "
               "static_cast<unsigned>(BandLimitedStep::phases) * BandLimitedStep::taps);\n"
               "}  // namespace\n\n"
               "const BandLimitedStep& BandLimitedStep::shared() {\n"
               "  static constexpr BandLimitedStep step(table);\n"
               "  return step;\n"
               "}\n\n"
               "}  // namespace vorna\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
