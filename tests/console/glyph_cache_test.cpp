#include "console/glyph_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

TEST(GlyphCache, DoubleByteCharactersAndWhetherTerminalsMayDrawThemNarrow) {
  struct Case {
    const char* utf8;
    bool mayBeNarrow;
  };
  const std::vector<Case> cases = {
      {"あ", false}, {"漢", false}, {"＊", false}, {"　", false}, {"？", false}, {"Ａ", false},
      {"ー", false}, {"○", true},  {"×", true},  {"→", true},  {"Ω", true},  {"─", true},
  };
  GlyphCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string bytes = sjis(c.utf8);
    ASSERT_EQ(bytes.size(), 2u);
    const Glyph& g = cache.doubleByte(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]));
    EXPECT_EQ(g.text(), c.utf8);
    EXPECT_EQ(g.mayBeNarrow, c.mayBeNarrow);
  }
}

TEST(GlyphCache, EverySingleByteShowsAsOneColumnCharacter) {
  struct Case {
    std::uint8_t byte;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {'A', "A"},  {' ', " "},  {'~', "~"}, {0xB1, "ｱ"}, {0xDF, "ﾟ"},
      {0x01, "\u2401"}, {0x1A, "\u241A"}, {0x7F, "\u2421"}, {0x80, " "}, {0xFD, " "},
  };
  GlyphCache cache;
  for (const Case& c : cases) {
    EXPECT_EQ(cache.single(c.byte).text(), c.shown) << int(c.byte);
  }
}

}  // namespace
}  // namespace vorna
