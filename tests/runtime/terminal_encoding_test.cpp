#include "runtime/terminal_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

TEST(TerminalEncoding, ChosenFromTheLocalesCodeset) {
  struct Case {
    const char* codeset;
    TerminalEncoding expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"EUC-JP", TerminalEncoding::eucJp},       {"eucJP", TerminalEncoding::eucJp},
      {"EUC-JP-MS", TerminalEncoding::eucJp},    {"UJIS", TerminalEncoding::eucJp},
      {"SHIFT_JIS", TerminalEncoding::shiftJis}, {"Shift_JIS", TerminalEncoding::shiftJis},
      {"SJIS", TerminalEncoding::shiftJis},      {"CP932", TerminalEncoding::shiftJis},
      {"WINDOWS-31J", TerminalEncoding::shiftJis},
      // Everything else keeps UTF-8, C and POSIX (ASCII) included.
      {"UTF-8", TerminalEncoding::utf8},         {"ANSI_X3.4-1968", TerminalEncoding::utf8},
      {"ISO-8859-1", TerminalEncoding::utf8},    {"ISO-2022-JP", TerminalEncoding::utf8},
      {"EUC-KR", TerminalEncoding::utf8},        {"", TerminalEncoding::utf8},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(terminalEncodingFor(c.codeset), c.expected) << c.codeset;
}

TEST(TerminalEncoding, TextsInEachEncoding) {
  const std::string text = sjis("出題数は? ｱ～－Ａ特");
  EXPECT_EQ(toTerminalText(text, TerminalEncoding::utf8), "出題数は? ｱ～－Ａ特");
  EXPECT_EQ(toTerminalText(text, TerminalEncoding::shiftJis), text);
  // EUC-JP, with code page 932's full-width tilde and minus kept.
  EXPECT_EQ(toTerminalText(text, TerminalEncoding::eucJp),
            "\xbd\xd0\xc2\xea\xbf\xf4\xa4\xcf? \x8e\xb1\xa1\xc1\xa1\xdd\xa3\xc1\xc6\xc3");
}

TEST(TerminalEncoding, Utf8TextsInEachEncoding) {
  const std::string text = "練習の記録: 5 回（O3）";
  EXPECT_EQ(utf8ToTerminalText(text, TerminalEncoding::utf8), text);
  EXPECT_EQ(utf8ToTerminalText(text, TerminalEncoding::shiftJis), sjis(text));
  EXPECT_EQ(utf8ToTerminalText(text, TerminalEncoding::eucJp), toEucJp(sjis(text)));
  // What has no form there, and what is no UTF-8 (a stray continuation
  // byte, a cut sequence, an overlong form), is a question mark each.
  for (TerminalEncoding encoding : {TerminalEncoding::shiftJis, TerminalEncoding::eucJp}) {
    EXPECT_EQ(utf8ToTerminalText("a▇b", encoding), "a?b");
    EXPECT_EQ(utf8ToTerminalText("a\x80"
                                 "b\xe7\xb7",
                                 encoding),
              "a?b??");
    EXPECT_EQ(utf8ToTerminalText("\xe0\x80\xaf.", encoding), "???.");
  }
}

// Every character of code page 932 that EUC-JP has goes there and back
// unchanged, two columns staying two columns; the others become the geta
// mark.
TEST(TerminalEncoding, EucJpBothWaysForEveryDoubleByteCharacter) {
  int kept = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLeadByte(static_cast<std::uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      if (toUtf8(pair) == "\xEF\xBF\xBD") continue;  // no character there
      const std::string euc = toEucJp(pair);
      ASSERT_TRUE(euc.size() == 2 || euc.size() == 3) << std::hex << lead << " " << trail;
      if (euc == "\xA2\xAE" && pair != sjis("〓")) continue;  // none in EUC-JP
      const std::string back = sjisFromEucJp(euc);
      // NEC's and IBM's copies of one character come back as one of them.
      if (back != pair) {
        EXPECT_EQ(toUtf8(back), toUtf8(pair)) << std::hex << lead << " " << trail;
      }
      ++kept;
    }
  }
  EXPECT_GT(kept, 7000);
}

}  // namespace
}  // namespace vorna
