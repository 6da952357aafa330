// `vorna --progress FILE...`: two machines' histories reported together,
// a quiz copied into both counted once, in the text and in --tsv; a file
// as an older version wrote it (no question or pace column) read with them;
// a named file that is missing is an error.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

// A status of -1 means the program did not exit normally, so it matches neither the 0 nor the 1
// expected below.
struct Result {
  int status = -1;
  std::string out, terminal;
};

// The arguments go unquoted into the shell command, so a space separates two files; a path must
// therefore contain no space or shell character.
Result progress(const std::string& arguments) {
  const std::string out = tempPath("files", "out.txt");
  PtyTerminal::Options o;
  o.environment = {"LANG=C"};
  o.wrapper = {"sh", "-c", "exec \"$0\" --progress " + arguments};
  // Standard output goes to a file of its own, which keeps the report apart from the messages
  // checked in `terminal`.
  o.stdoutFile = out;
  PtyTerminal t(o);
  const auto exit = t.waitExit();
  Result r;
  if (exit && exit->exited) r.status = exit->status;
  r.out = readFile(out);
  r.terminal = t.output();
  fs::remove(out);
  return r;
}

TEST(ProgressFiles, TwoHistoriesTogetherEachQuizOnce) {
  const std::string header = "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n";
  const std::string shared =
      "2026-03-01\t10:00:00\t5\t2\t1\tC\t3\tC\tright\n"
      "2026-03-01\t10:00:00\t5\t2\t2\tA\t3\tC\twrong\n";
  const std::string laptop = tempPath("files", "laptop.tsv");
  const std::string desktop = tempPath("files", "desktop.tsv");
  const std::string older = tempPath("files", "older.tsv");
  std::ofstream(laptop, std::ios::binary) << header << shared << "2026-03-02\t08:00:00\t5\t2\t1\tC\t4\tC\tright\n";
  std::ofstream(desktop, std::ios::binary) << header << "2026-02-27\t21:00:00\t5\t2\t1\tA\t2\tA\tright\n" << shared;
  // Besides the absent columns, this one has CRLF line ends and a lower-case answer.
  std::ofstream(older, std::ios::binary) << "date\ttime\tnotes\tnote\toctave\ttyped\tverdict\r\n"
                                            "2025-12-30\t10:00:00\t2\tC\t1\tc\tright\r\n";

  const Result both = progress(laptop + " " + desktop + " --tsv");
  EXPECT_EQ(both.status, 0) << both.terminal;
  // C is right in the shared quiz and in the laptop's own, 2 of 2; A is right on the desktop and
  // wrong in the shared quiz, 1 of 2. Counting the copy twice would give C 3 and A 3. A period
  // without questions has an empty rate, not 0.
  EXPECT_EQ(
      both.out,
      "note\tquestions_7d\tright_7d\trate_7d\tquestions_30d\tright_30d\trate_30d\tquestions_all\tright_all\trate_all\n"
      "C\t0\t0\t\t0\t0\t\t2\t2\t100\n"
      "A\t0\t0\t\t0\t0\t\t2\t1\t50\n")
      << both.out;
  EXPECT_NE(both.terminal.find("1 quizzes (2 questions) found in an earlier history were counted once"),
            std::string::npos)
      << both.terminal;

  // Quizzes: one older, two on the laptop, one more on the desktop; questions: 1 + 3 + 1.
  const Result three = progress(older + " " + laptop + " " + desktop + " --plain");
  EXPECT_EQ(three.status, 0) << three.terminal;
  EXPECT_EQ(three.out.rfind("練習の記録: 4 回 5 問（2025-12-30 から 2026-03-02 まで）\n", 0), 0u) << three.out;

  const Result missing = progress(laptop + " " + tempPath("files", "none.tsv"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.terminal.find("none.tsv cannot be read: No such file or directory"), std::string::npos)
      << missing.terminal;
  // The readable laptop file gives no partial report.
  EXPECT_EQ(missing.out, "");
  for (const std::string& path : {laptop, desktop, older}) fs::remove(path);
}

}  // namespace
}  // namespace vorna::test
