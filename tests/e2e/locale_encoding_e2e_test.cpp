// The locale's character set: under an EUC-JP or Shift_JIS locale the
// program writes its screen and reports and reads its keys in that
// encoding; under every other one, C and POSIX included, in UTF-8.
// libvterm reads UTF-8 only, so these tests look at the bytes themselves.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/shift_jis.h"
#include "support/e2e_steps.h"
#include "support/locale_folder.h"
#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

class LocaleEncoding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { locales_ = std::make_unique<LocaleFolder>(); }
  static void TearDownTestSuite() { locales_.reset(); }

  static PtyTerminal::Options inLocale(const std::string& locale) {
    PtyTerminal::Options o;
    o.environment = {"LOCPATH=" + locales_->path(), "LANG=" + locale};
    return o;
  }

  // Waits until the program has shown bytes, its control sequences (cursor
  // moves between wide characters, colours) aside.
  static bool waitForBytes(PtyTerminal& t, const std::string& bytes) {
    return t.waitFor([&] { return shown(t.output()).find(bytes) != std::string::npos; });
  }

  static std::string shown(const std::string& output) {
    std::string text;
    for (std::size_t i = 0; i < output.size();) {
      if (output[i] != '\x1b') {
        text.push_back(output[i++]);
        continue;
      }
      const char kind = i + 1 < output.size() ? output[i + 1] : '\0';
      i += 2;
      if (kind == '[') {
        while (i < output.size() && (output[i] < 0x40 || output[i] > 0x7E)) ++i;
        ++i;
      } else if (kind == ']' || kind == 'P') {
        const std::size_t end = output.find("\x1b\\", i);
        i = end == std::string::npos ? output.size() : end + 2;
      }
    }
    return text;
  }

  static std::unique_ptr<LocaleFolder> locales_;
};

std::unique_ptr<LocaleFolder> LocaleEncoding::locales_;

struct Encoding {
  const char* locale;
  std::function<std::string(const std::string&)> encode;  // from UTF-8
};

std::string eucJp(const std::string& utf8) { return toEucJp(sjis(utf8)); }
std::string shiftJis(const std::string& utf8) { return sjis(utf8); }
std::string utf8(const std::string& utf8) { return utf8; }

TEST_F(LocaleEncoding, ScreenAndKeysSpeakTheLocalesCharacterSet) {
  // clang-format off
  const std::vector<Encoding> encodings = {
      {"ja_JP.eucJP", eucJp}, {"ja_JP.SJIS", shiftJis}, {"C", utf8}, {"POSIX", utf8},
      {"ja_JP.no-such-codeset", utf8},
  };
  // clang-format on
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.locale);
    PtyTerminal t(inLocale(e.locale));
    ASSERT_TRUE(waitForBytes(t, e.encode("出題数は"))) << shown(t.output());
    if (e.encode("出") != "出") {
      EXPECT_EQ(shown(t.output()).find("出"), std::string::npos) << "no UTF-8 beside the locale's encoding";
    }
    // Full-width digits typed in the terminal's encoding are read as 10,
    // shown back in it, and the quiz asks for the note count.
    t.type(e.encode("１０"));
    ASSERT_TRUE(waitForBytes(t, e.encode("１"))) << "the echo";
    t.type("\r");
    ASSERT_TRUE(waitForBytes(t, e.encode("出音数"))) << t.output();
    t.type("\x03");
    ASSERT_TRUE(waitForBytes(t, e.encode("何かキーを押してください")));
    auto exit = pressKeysUntilExit(t);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->status, 0);
  }
}

TEST_F(LocaleEncoding, HalfWidthKatakanaTypedInEucJpIsOneCharacter) {
  PtyTerminal t(inLocale("ja_JP.eucJP"));
  ASSERT_TRUE(waitForBytes(t, eucJp("出題数は")));
  // SS2 and the katakana byte: one column, one character of the line.
  t.type(
      "\x8e\xb1"
      "A");
  ASSERT_TRUE(waitForBytes(t,
                           "\x8e\xb1"
                           "A"))
      << t.output();
}

TEST_F(LocaleEncoding, ReportsToStandardOutputInTheLocalesCharacterSet) {
  const std::string file = tempPath("locale", "report.txt");
  for (const Encoding& e : std::vector<Encoding>{{"ja_JP.eucJP", eucJp}, {"ja_JP.SJIS", shiftJis}, {"C", utf8}}) {
    SCOPED_TRACE(e.locale);
    PtyTerminal::Options o = inLocale(e.locale);
    o.stdoutFile = file;
    PtyTerminal t(o);
    ASSERT_TRUE(waitForBytes(t, e.encode("出題数は")));
    t.type("1E39\r");
    auto exit = t.waitExit(20s);
    ASSERT_TRUE(exit.has_value());
    const std::string report = readFile(file);
    EXPECT_NE(report.find(e.encode("計算結果がオーバーフローしました(ERR=6)")), std::string::npos) << report;
  }
  std::filesystem::remove(file);
}

// `vorna --progress` in the terminal and to a file, its warning and --help:
// all in the locale's encoding, the trend in digits where the blocks have
// no form, and the history's path in its own bytes.
TEST_F(LocaleEncoding, TheProgressReportAndItsMessagesSpeakTheLocalesCharacterSet) {
  const std::string history = tempPath("locale", "history.tsv");
  const std::string out = tempPath("locale", "progress.txt");
  const std::string err = tempPath("locale", "progress_err.txt");
  std::ofstream(history, std::ios::binary) << "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n"
                                              "2026-01-01\t10:00:00\t5\t2\t1\tC\t3\tど\twrong\n"
                                              "2026-01-01\t10:00:00\t5\t2\t2\tC#\t3\tC#\tright\n"
                                              "2026-01-01\t10:00:00\t5\t2\t3\tC";
  const std::vector<Encoding> encodings = {{"ja_JP.eucJP", eucJp}, {"ja_JP.SJIS", shiftJis}, {"C", utf8}};
  std::vector<std::string> helps;
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.locale);
    const auto run = [&](const std::string& arguments, bool toFile) {
      PtyTerminal::Options o = inLocale(e.locale);
      o.environment.push_back("VORNA_HISTORY=" + history);
      o.wrapper = {"sh", "-c", "exec \"$0\" " + arguments + " 2>" + err};
      if (toFile) o.stdoutFile = out;
      PtyTerminal t(o);
      const auto exit = t.waitExit(20s);
      EXPECT_TRUE(exit && exit->exited && exit->status == 0);
      return toFile ? readFile(out) : shown(t.output());
    };
    const std::string toFile = run("--progress --details", true);
    EXPECT_EQ(toFile.rfind(e.encode("練習の記録: 1 回 2 問（2026-01-01 から 2026-01-01 まで）\n"), 0), 0u) << toFile;
    EXPECT_NE(toFile.find(e.encode("  C を ど と答えた: 1 回\n")), std::string::npos) << toFile;
    const std::string warning = readFile(err);
    EXPECT_EQ(warning, "vorna: " + history +
                           ": line 4 is cut short (no line end: another program may be writing "
                           "it, or was stopped while it did); skipped\n");
    const std::string inTerminal = run("--progress", false);
    EXPECT_NE(inTerminal.find(e.encode("練習の記録")), std::string::npos) << inTerminal;
    if (e.encode("練") != "練") {
      EXPECT_EQ(toFile.find("練"), std::string::npos) << "no UTF-8 beside the locale's encoding";
      EXPECT_EQ(inTerminal.find("練"), std::string::npos) << "no UTF-8 beside the locale's encoding";
      EXPECT_EQ(inTerminal.find("▁"), std::string::npos) << "no blocks without a form for them";
    } else {
      EXPECT_NE(inTerminal.find("▁"), std::string::npos) << inTerminal;
    }
    helps.push_back(run("--help", true));
  }
  // --help is plain ASCII: the same bytes in every locale.
  EXPECT_NE(helps[0].find("Usage:"), std::string::npos);
  EXPECT_EQ(helps[1], helps[0]);
  EXPECT_EQ(helps[2], helps[0]);
  for (const std::string& path : {history, out, err}) std::filesystem::remove(path);
}

}  // namespace
}  // namespace vorna::test
