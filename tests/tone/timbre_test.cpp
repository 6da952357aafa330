/*
 * Checks timbre names in both directions. They round-trip for the synthesised timbres and mix, but
 * not for gm, whose name can carry a program and is refused when read back.
 */
#include "tone/timbre.h"

#include <gtest/gtest.h>

#include <string>

namespace vorna {
namespace {

TEST(TimbreName, EveryNoteTimbreByTheSettingsSpellingWithItsProgram) {
  struct Case {
    Timbre timbre;
    int program;
    const char* name;
  };
  // The program shows only for gm and only from 1 to 128: 0 and 129 give plain "gm", and square
  // with 5 stays "square".
  for (const Case c : {Case{Timbre::gm, 1, "gm:1"}, Case{Timbre::gm, 57, "gm:57"}, Case{Timbre::gm, 128, "gm:128"},
                       Case{Timbre::gm, 0, "gm"}, Case{Timbre::gm, 129, "gm"}, Case{Timbre::square, 5, "square"},
                       Case{Timbre::piano, 0, "piano"}, Case{Timbre::mix, 3, "mix"}}) {
    EXPECT_EQ(timbreName(c.timbre, c.program), c.name);
  }
}

TEST(TimbreName, EverySynthesisedNameReadsBackAndGmOnlyWithItsProgram) {
  for (const Timbre t : soundingTimbres) EXPECT_EQ(parseTimbre(timbreName(t)), t) << timbreName(t);
  EXPECT_EQ(parseTimbre("mix"), Timbre::mix);
  for (const char* text : {"gm", "gm:1", "Square", "", "sine "}) EXPECT_FALSE(parseTimbre(text)) << text;
}

}  // namespace
}  // namespace vorna
