#include "console/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/shift_jis.h"

namespace vorna {
namespace {

int columnsOf(const std::string& shiftJis) {
  int columns = 0;
  for (std::size_t i = 0; i < shiftJis.size(); ++i) {
    if (isLeadByte(static_cast<std::uint8_t>(shiftJis[i])) && i + 1 < shiftJis.size()) ++i, ++columns;
    ++columns;
  }
  return columns;
}

std::vector<std::string> utf8Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(toUtf8(l));
  return out;
}

TEST(WrapToWidth, BreaksBetweenWordsAndFullWidthCharactersButKeepsMarksAndSizes) {
  struct Case {
    const char* text;
    int columns;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a short line", 80, {"a short line"}},
      {"one two three", 7, {"one two", "three"}},
      {"This one is 60 x 20; Vorna", 14, {"This one is", "60 x 20; Vorna"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},  // a word longer than a line
      // Between full-width characters, but never before 、 or 。 and never
      // after 「.
      {"ウィンドウを大きくしてください。", 12, {"ウィンドウを", "大きくしてく", "ださい。"}},
      {"あいうえ。かき", 8, {"あいう", "え。かき"}},
      {"では「tmux set」で", 10, {"では「tmux", "set」で"}},
      {"CTRL+C を押し", 8, {"CTRL+C", "を押し"}},
      {"", 10, {}},
      {"あ", 1, {}},  // a character wider than the line has no place
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8Lines(wrapToWidth(sjis(c.text), c.columns)), c.lines) << c.text << " in " << c.columns;
  }
}

// At every width the notice's lines fit, and together they still say
// everything: the size needed, the size found, the tmux hint, how to quit,
// in both languages. (Blanks are left out of the comparison: a break
// drops them.)
TEST(SizeNotice, FitsEveryWidthAndNamesSizesRemedyAndWayOut) {
  for (int columns = 20; columns <= 100; ++columns) {
    const std::vector<std::string> lines = sizeNoticeLines({80, 24, columns, 20, false, false});
    std::string all;
    for (const std::string& l : lines) {
      EXPECT_LE(columnsOf(l), columns) << toUtf8(l);
      all += toUtf8(l);
    }
    std::erase(all, ' ');
    SCOPED_TRACE(all);
    const std::string found = std::to_string(columns) + " x 20";
    for (const std::string& piece :
         {std::string("80 x 24"), found, std::string("tmux set status off"), std::string("CTRL+C"),
          std::string("必要です"), std::string("終わるには"), std::string("Vorna needs"), std::string("To quit")}) {
      std::string wanted = piece;
      std::erase(wanted, ' ');
      EXPECT_NE(all.find(wanted), std::string::npos) << piece << " at " << columns;
    }
  }
}

TEST(SizeNotice, SaysWhatHoldsRow25WhenThatIsAllThatIsMissing) {
  const auto text = [](bool inUse, bool functionKeys) {
    std::string all;
    for (const std::string& l : sizeNoticeLines({80, 25, 80, 24, inUse, functionKeys})) all += toUtf8(l) + "\n";
    return all;
  };
  EXPECT_NE(text(true, true).find("ファンクションキーの行が出ています。CTRL+T で消せます。"), std::string::npos);
  EXPECT_NE(text(true, true).find("Row 25 holds the function-key row; CTRL+T hides it."), std::string::npos);
  EXPECT_NE(text(true, false).find("Row 25 is in use."), std::string::npos);
  EXPECT_EQ(text(false, false).find("Row 25"), std::string::npos);
  EXPECT_NE(text(true, true).find("This terminal is 80 x 24; Vorna needs 80 x 25."), std::string::npos);
  // At 80 columns each statement takes one line in each language.
  EXPECT_EQ(sizeNoticeLines({80, 25, 80, 24, true, true}).size(), 8u) << text(true, true);
}

TEST(SizeNotice, InKittyNamesTheWayToOpenItAtTheSize) {
  const std::string command =
      "kitty -o remember_window_size=no -o initial_window_width=80c -o initial_window_height=25c";
  for (int columns : {79, 71, 40}) {
    SizeNoticeFacts facts{80, 24, columns, 20, false, false, true};
    std::string all;    // the lines, each ended
    std::string words;  // the lines joined by blanks
    for (const std::string& l : sizeNoticeLines(facts)) {
      EXPECT_LE(columnsOf(l), columns) << toUtf8(l);
      all += toUtf8(l) + "\n";
      words += toUtf8(l) + " ";
    }
    EXPECT_NE(all.find("kitty を 80 x 25 で開くには"), std::string::npos) << all;
    EXPECT_NE(all.find("To open kitty at 80 x 25, start it as:"), std::string::npos) << all;
    EXPECT_NE(words.find(command), std::string::npos) << "the command, broken only between its words\n" << all;
    facts.kitty = false;
    for (const std::string& l : sizeNoticeLines(facts)) EXPECT_EQ(toUtf8(l).find("kitty"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorna
