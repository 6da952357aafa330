/*
 * Checks which bytes the glyph cache gives a terminal for Shift-JIS characters: byte pairs go in
 * through doubleByte, lone bytes through single. A cache built without an encoding yields UTF-8
 * and marks the characters that a terminal may draw narrow. One built for EUC-JP or Shift-JIS
 * yields text in that encoding.
 */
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
  // clang-format off
  const std::vector<Case> cases = {
      {"あ", false}, {"漢", false}, {"＊", false}, {"　", false}, {"？", false}, {"Ａ", false},
      {"ー", false}, {"○", true},  {"×", true},  {"→", true},  {"Ω", true},  {"─", true},
  };
  // clang-format on
  GlyphCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string bytes = sjis(c.utf8);
    // The next line indexes both bytes, so a character that converts to any other length has to
    // end the test here.
    ASSERT_EQ(bytes.size(), 2u);
    const Glyph& g = cache.doubleByte(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]));
    EXPECT_EQ(g.text(), c.utf8);
    EXPECT_EQ(g.mayBeNarrow, c.mayBeNarrow);
  }
}

// Control bytes show as Unicode control pictures, 0x01 as U+2401 and 0x7F as U+2421, while 0x80
// and 0xFD show as a blank.
TEST(GlyphCache, EverySingleByteShowsAsOneColumnCharacter) {
  struct Case {
    std::uint8_t byte;
    std::string shown;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {'A', "A"},  {' ', " "},  {'~', "~"}, {0xB1, "ｱ"}, {0xDF, "ﾟ"},
      {0x01, "\u2401"}, {0x1A, "\u241A"}, {0x7F, "\u2421"}, {0x80, " "}, {0xFD, " "},
  };
  // clang-format on
  GlyphCache cache;
  for (const Case& c : cases) {
    // The cast to int makes a failure print the byte's number; a std::uint8_t would be streamed as
    // a raw character.
    EXPECT_EQ(cache.single(c.byte).text(), c.shown) << int(c.byte);
  }
}

TEST(GlyphCache, EucJpAndShiftJisTerminalsGetTheirOwnBytes) {
  struct Case {
    const char* what;
    TerminalEncoding encoding;
    std::string cell;  // one Shift-JIS character
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"kanji in EUC-JP", TerminalEncoding::eucJp, sjis("出"), "\xbd\xd0"},
      {"full-width tilde in EUC-JP", TerminalEncoding::eucJp, sjis("～"), "\xa1\xc1"},
      {"katakana in EUC-JP", TerminalEncoding::eucJp, "\xb1", "\x8e\xb1"},
      {"none in EUC-JP: the geta mark", TerminalEncoding::eucJp, "\x87\x40", "\xad\xa1"},
      {"control byte in EUC-JP", TerminalEncoding::eucJp, "\x01", "?"},
      {"ASCII in EUC-JP", TerminalEncoding::eucJp, "A", "A"},
      {"kanji in Shift-JIS", TerminalEncoding::shiftJis, sjis("出"), sjis("出")},
      {"katakana in Shift-JIS", TerminalEncoding::shiftJis, "\xb1", "\xb1"},
      {"a broken pair in Shift-JIS: the geta mark", TerminalEncoding::shiftJis, "\x82\x0d", sjis("〓")},
      {"no character there", TerminalEncoding::shiftJis, "\xfd", " "},
  };
  for (const Case& c : cases) {
    GlyphCache cache(c.encoding);
    const auto b0 = static_cast<std::uint8_t>(c.cell[0]);
    // The cell's length picks the call, so the broken pair 0x82 0x0D still reaches doubleByte and
    // must come back as the geta mark.
    const Glyph& g = c.cell.size() == 2 ? cache.doubleByte(b0, static_cast<std::uint8_t>(c.cell[1])) : cache.single(b0);
    EXPECT_EQ(g.text(), c.shown) << c.what;
    EXPECT_FALSE(g.mayBeNarrow) << c.what << ": such terminals draw every double-byte character wide";
  }
}

}  // namespace
}  // namespace vorna
