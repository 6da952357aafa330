// The line input as a user's terminal sees it: the settings prompts with a
// refused line, a restart from a too small count, editing with the
// terminal's own key sequences, and a settings dialogue read from a file.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

const std::string askAgain = "再入力してください";

bool rowIs(const PtyTerminal& t, int row, const std::string& text) { return t.rowText(row) == text; }

// The question-count prompt shown and waiting for a line.
void reachSettings(PtyTerminal& t) {
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 5, questionCountPrompt); })) << t.dump();
}

TEST(SettingsPrompts, ACommaAtTheNoteCountIsAskedAgainBelowAnEmptyRow) {
  PtyTerminal t;
  reachSettings(t);
  t.type("5\r");
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 6, noteCountPrompt); })) << t.dump();
  t.type("5,3\r");
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 9, noteCountPrompt); })) << t.dump();
  EXPECT_EQ(t.rowText(5), questionCountPrompt + " 5");
  EXPECT_EQ(t.rowText(6), noteCountPrompt + " 5,3");
  EXPECT_EQ(t.rowText(7), "");
  EXPECT_EQ(t.rowText(8), askAgain);
  // The prompt begins at column 1 and takes 25 columns (seven full-width
  // characters, eleven half-width ones with its "? "): the input goes on at 26.
  EXPECT_TRUE(t.waitFor([&] { return t.cursorRow() == 9 && t.cursorColumn() == 26; })) << t.dump();
}

TEST(SettingsPrompts, ACountBelowFiveStartsTheOpeningAgain) {
  PtyTerminal t;
  reachSettings(t);
  const std::size_t before = t.output().size();
  t.type("4\r");
  // The banner is only drawn by the opening: seeing it again is the restart.
  ASSERT_TRUE(t.waitFor([&] { return t.output().find("絶", before) != std::string::npos; })) << t.dump();
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 5, questionCountPrompt) && t.rowText(6).empty(); })) << t.dump();
  // The fresh prompt takes a fresh line.
  t.type("6\r");
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 6, noteCountPrompt); })) << t.dump();
  EXPECT_EQ(t.rowText(5), questionCountPrompt + " 6");
}

TEST(LineEditing, TheTerminalsEditingKeysEditTheLine) {
  PtyTerminal t;
  reachSettings(t);
  // "19", Home, Delete -> "9"; Insert, "1" -> "19"; End, Left, "5" (typing
  // after a cursor key overwrites) -> "15"; Left, Left, Backspace (127) at
  // the start deletes the first character -> "5"; Right, "0" -> "50".
  t.type("19");
  t.type("\x1b[H");
  t.type("\x1b[3~");
  t.type("\x1b[2~1");
  t.type("\x1b[F\x1b[D5");
  t.type("\x1b[D\x1b[D\x7f");
  t.type("\x1b[C0");
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 5, questionCountPrompt + " 50"); })) << t.dump();
  t.type("\r");
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 6, noteCountPrompt); })) << t.dump();
  EXPECT_EQ(t.rowText(5), questionCountPrompt + " 50");
}

std::string writeInput(const std::string& name, const std::string& bytes) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vorna_line_input_" + std::to_string(::getpid()) + "_" + name))
          .string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(RedirectedInput, AFileDrivesTheSettingsDialogue) {
  // The opening's key poll takes the first byte ("9", a pace key); then
  // the two counts, the first note count refused, and line feeds ignored.
  const std::string path = writeInput("settings", "95\r\n5,3\r\n3\r\n");
  PtyTerminal::Options options;
  options.stdinFile = path;
  PtyTerminal t(options);
  ASSERT_TRUE(t.waitFor([&] { return rowIs(t, 9, noteCountPrompt + " 3"); })) << t.dump();
  EXPECT_EQ(t.rowText(5), questionCountPrompt + " 5");
  EXPECT_EQ(t.rowText(6), noteCountPrompt + " 5,3");
  EXPECT_EQ(t.rowText(7), "");
  EXPECT_EQ(t.rowText(8), askAgain);
  // The first answer prompt finds the end of the file: error 62.
  EXPECT_TRUE(t.waitFor([&] { return t.dump().find("(ERR=62)") != std::string::npos; })) << t.dump();
  t.type("x");
  t.waitExit(5s);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace vorna::test
