// Typed answers that would drive a terminal (escape sequences pasted or
// crafted into the file, control keys typed as an answer): the file keeps
// their bytes without holding a control character, a file of an earlier
// writer that holds them raw still reads, and the report shows each one
// visibly.

#include "history/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/civil_date.h"
#include "history/history_record.h"
#include "history/progress_report.h"
#include "history/progress_text.h"

namespace vorna {
namespace {

const std::string header = "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n";

// Where a terminal could take a byte of the text for a control character
// other than those `allowed`: C0, DEL, U+0080..U+009F in UTF-8, or a byte
// 0x80..0x9F that follows no byte of a multi-byte character. npos when
// nowhere.
std::size_t controlAt(const std::string& text, const std::string& allowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto before = i == 0 ? 0 : static_cast<unsigned char>(text[i - 1]);
    if (b < 0x20 && allowed.find(static_cast<char>(b)) != std::string::npos) continue;
    if (b < 0x20 || b == 0x7F) return i;
    if (b >= 0x80 && b <= 0x9F && (before < 0x80 || before == 0xC2)) return i;
  }
  return std::string::npos;
}

TEST(VisibleText, HostileTypedAnswersAreStoredEscapedAndShownVisibly) {
  struct Case {
    const char* what;
    std::string typed;
    std::string stored;  // the typed column in the file
    std::string shown;   // in the report
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"OSC 52 clipboard write", "\x1b]52;c;cm0gLXJmIH4=\x07", "\\x1b]52;c;cm0gLXJmIH4=\\x07", "^[]52;c;cm0gLXJmIH4=^G"},
      {"OSC title ended by ST", "\x1b]0;owned\x1b\\", "\\x1b]0;owned\\x1b\\\\", "^[]0;owned^[\\"},
      {"CSI 6n cursor report", "\x1b[6n", "\\x1b[6n", "^[[6n"},
      {"clear screen", "\x1b[2J\x1b[H\x0c", "\\x1b[2J\\x1b[H\\x0c", "^[[2J^[[H^L"},
      {"C1 CSI as U+009B", "\xc2\x9b" "6n", "\\xc2\\x9b6n", "\\x9b6n"},
      {"C1 CSI as a lone byte", "\x9b" "6n", "\\x9b6n", "\\x9b6n"},
      {"C1 OSC and ST, lone", "\x9d" "0;t\x9c", "\\x9d0;t\\x9c", "\\x9d0;t\\x9c"},
      {"CTRL+D and CTRL+Z typed", "\x04\x1a", "\\x04\\x1a", "^D^Z"},
      {"NUL and DEL", std::string("z\0z\x7f", 4), "z\\x00z\\x7f", "z^@z^?"},
      {"tab, line ends", "z\tz\r\n", "z\\tz\\r\\n", "z^Iz^M^J"},
      {"a backslash and a typed \\x1b", "\\x1b\\", "\\\\x1b\\\\", "\\x1b\\"},
      {"a cut UTF-8 character before a lone 0x9b", "\xe3\x9b", "\xe3\\x9b", "\xe3\\x9b"},
      {"overlong and surrogate forms are no characters", "\xc0\x9b\xed\xa0\x80", "\xc0\\x9b\xed\xa0\\x80",
       "\xc0\\x9b\xed\xa0\\x80"},
      {"bytes that are no C1 stay", "\xff\xa0", "\xff\xa0", "\xff\xa0"},
      {"characters whose bytes hold 0x80..0x9F stay", "あ\xc2\xa0é𝄞", "あ\xc2\xa0é𝄞", "あ\xc2\xa0é𝄞"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HistoryRecord record{"2026-03-01", "21:15:09", "5", "3", 1, "C", 3, c.typed, false};
    const std::string line = historyLines({record});
    EXPECT_EQ(line, "2026-03-01\t21:15:09\t5\t3\t1\tC\t3\t" + c.stored + "\twrong\t\t\t\t\t\t\n");
    EXPECT_EQ(controlAt(line, "\t\n"), std::string::npos) << line;
    const HistoryReading reading = readHistory(header + line);
    ASSERT_EQ(reading.records.size(), 1u);
    EXPECT_EQ(reading.records[0].typed, c.typed);

    EXPECT_EQ(visibleText(c.typed), c.shown);
    const ProgressReport report = buildProgressReport({record}, dayNumberOf({2026, 3, 1}));
    for (const std::string& text :
         {progressText(report, TrendStyle::blocks, ReportPart::details),
          progressText(report, TrendStyle::digits, ReportPart::details), progressTsv(report)}) {
      EXPECT_EQ(controlAt(text, "\t\n"), std::string::npos) << text;
    }
    EXPECT_NE(
        progressText(report, TrendStyle::digits, ReportPart::details).find("  C を " + c.shown + " と答えた: 1 回\n"),
        std::string::npos)
        << progressText(report, TrendStyle::digits, ReportPart::details);
  }
}

// Lines an earlier writer left with the characters raw (it escaped only a
// tab, a line break and a backslash) read as they always did.
TEST(VisibleText, FilesWithRawControlCharactersStillRead) {
  const std::string raw = "\x1b[6n\x04\xc2\x9b\x9b";
  const HistoryReading reading =
      readHistory(header + "2026-03-01\t21:15:09\t5\t3\t1\tC\t3\t" + raw + "\\\\x1b\twrong\n" +
                  "2026-03-01\t21:15:09\t5\t3\t2\tC\t3\t\\x\\xg1\\x4\twrong\n");
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.records.size(), 2u);
  EXPECT_EQ(reading.records[0].typed, raw + "\\x1b");
  // "\x" without two hex digits after it is read as an earlier reader did.
  EXPECT_EQ(reading.records[1].typed, "xxg1x4");
}

}  // namespace
}  // namespace vorna
