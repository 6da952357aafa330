// Display widths, and lines wrapped where a reader expects them: at spaces
// and between Japanese phrases, never inside an ASCII word.

#include "history/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorna {
namespace {

// Width is counted in terminal columns, not bytes or characters: 練習（O3） is four full-width
// characters at 2 and two ASCII ones at 1, which makes 10.
TEST(TextWrap, DisplayWidth) {
  EXPECT_EQ(displayWidth(""), 0u);
  EXPECT_EQ(displayWidth("C# 12%"), 6u);
  EXPECT_EQ(displayWidth("練習（O3）"), 10u);
  EXPECT_EQ(displayWidth("ｱ▇·"), 3u) << "half-width katakana and blocks take one column";
}

// The third argument starts the first line and the fourth each later one, and both count towards
// the width: "> alpha beta" fills exactly 12. A piece that cannot be broken may run over, as
// 続けましょう does with 14 columns where 10 are allowed.
TEST(TextWrap, BreaksWhereAReaderExpects) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t width;
    std::string wrapped;
  };
  const std::vector<Case> cases = {
      {"fits", "one two", 10, "> one two\n"},
      {"at a space, the space dropped", "alpha beta gamma", 12, "> alpha beta\n  gamma\n"},
      {"a word longer than a line stands alone", "a abcdefghijkl b", 8, "> a\n  abcdefghijkl\n  b\n"},
      {"an ASCII word stays whole beside Japanese", "音は C#5 です", 9, "> 音は\n  C#5 です\n"},
      {"not before closing punctuation", "正解率は100%。", 14, "> 正解率は\n  100%。\n"},
      {"not inside a note's bracketed rate", "音: B（8%） E（16%）", 18, "> 音: B（8%）\n  E（16%）\n"},
      {"kana stay with the word before", "続けましょう", 10, "> 続けましょう\n"},
      {"between phrases", "出音数を 4 にして次の音", 20, "> 出音数を 4 にして\n  次の音\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrappedText(c.text, c.width, "> ", "  "), c.wrapped) << c.what;
}

}  // namespace
}  // namespace vorna
