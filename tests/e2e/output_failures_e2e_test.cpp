// Outputs that fail: a sound file that cannot grow, a standard output
// that cannot take the report, a sound output that cannot be opened. None
// passes unseen: each is told once the terminal is handed back, and the
// exit status says so where the program has no other way to.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

std::uint32_t little32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

TEST(OutputFailures, AWavThatCannotGrowIsErrorFiveThenItsReasonAfterTheHandBack) {
  const std::string wav = tempPath("output_failures", "limited.wav");
  PtyTerminal::Options o;
  o.environment = {"VORNA_AUDIO=wav:" + wav};
  // 64 or 128 KiB, as the shell counts its blocks: under a second and a
  // half of sound. A write beyond it once ended the program by SIGXFSZ.
  o.wrapper = {"sh", "-c", "ulimit -c 0; ulimit -f 128; exec \"$0\""};
  PtyTerminal t(o);
  ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
  // The silence at the prompt fills the file up to the limit; it then stops
  // growing (silence is written about once a second while nothing sounds).
  std::uintmax_t size = 0;
  auto unchangedSince = std::chrono::steady_clock::now();
  const auto deadline = unchangedSince + 30s;
  while (std::chrono::steady_clock::now() - unchangedSince < 2500ms && std::chrono::steady_clock::now() < deadline) {
    t.waitFor([] { return false; }, 100ms);
    const std::uintmax_t now = std::filesystem::file_size(wav);
    if (now != size) {
      size = now;
      unchangedSince = std::chrono::steady_clock::now();
    }
  }
  ASSERT_GT(size, 44u);
  t.type("5\r");
  ASSERT_TRUE(t.waitForText(6, noteCountPrompt)) << t.dump();
  t.type("3\r");
  // The question's note finds no generator.
  ASSERT_TRUE(t.waitFor([&] { return screenText(t).find(argumentRange) != std::string::npos; })) << t.dump();
  auto exit = pressKeysUntilExit(t);
  ASSERT_TRUE(exit.has_value()) << t.dump();
  EXPECT_TRUE(exit->exited) << "killed by signal " << exit->signal;
  EXPECT_EQ(exit->status, 0);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
  const std::string told = screenText(t);
  EXPECT_NE(told.find("File too large"), std::string::npos) << t.dump();
  EXPECT_NE(told.find("limited.wav"), std::string::npos) << t.dump();
  // A valid WAV of what was written, nothing beyond its data chunk.
  const std::string bytes = readFile(wav);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(little32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(little32(bytes, 40), bytes.size() - 44);
  EXPECT_LE(bytes.size(), 128u * 1024u);
  ::unlink(wav.c_str());
}

TEST(OutputFailures, AReportStandardOutputCannotTakeIsToldOnStandardError) {
  struct Case {
    const char* what;
    bool pipeReaderGone;
  };
  for (const Case& c : {Case{"/dev/full", false}, Case{"a pipe nobody reads", true}}) {
    const std::string fifo = tempPath("output_failures", "stdout.fifo");
    int reader = -1;
    PtyTerminal::Options o;
    if (c.pipeReaderGone) {
      ::unlink(fifo.c_str());
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      reader = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // lets the program open it
      ASSERT_GE(reader, 0);
      o.stdoutFile = fifo;
    } else {
      o.stdoutFile = "/dev/full";
    }
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << c.what << "\n" << t.dump();
    if (reader >= 0) ::close(reader);  // nobody reads standard output any more
    t.type("1E39\r");
    auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << c.what << "\n" << t.dump();
    EXPECT_TRUE(exit->exited) << c.what << ": killed by signal " << exit->signal;
    EXPECT_NE(exit->status, 0) << c.what;
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << c.what;
    // Standard error is the terminal: the reason follows the hand-back.
    const std::string& out = t.output();
    const std::size_t told = out.find("the report could not be written to standard output");
    EXPECT_NE(told, std::string::npos) << c.what << "\n" << t.dump();
    EXPECT_EQ(out.find("\x1b", told), std::string::npos) << c.what << ": told after the hand-back";
    ::unlink(fifo.c_str());
  }
}

TEST(OutputFailures, ASoundOutputThatCannotBeOpenedIsRefusedBeforeTheTerminalIsTouched) {
  SilentPipe unread("output_failures", "unread.fifo");  // kept open for writing only
  ASSERT_TRUE(unread.ok());
  const std::string fifo = tempPath("output_failures", "nobody.fifo");
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  // Links: the file one names is never replaced, nor made where it points.
  const std::string precious = tempPath("output_failures", "precious.txt");
  const std::string linked = tempPath("output_failures", "linked.wav");
  const std::string dangling = tempPath("output_failures", "dangling.wav");
  const std::string nowhere = tempPath("output_failures", "nowhere.wav");
  for (const std::string& path : {precious, linked, dangling, nowhere}) ::unlink(path.c_str());
  std::ofstream(precious) << "keep me\n";
  ASSERT_EQ(::symlink(precious.c_str(), linked.c_str()), 0);
  ASSERT_EQ(::symlink(nowhere.c_str(), dangling.c_str()), 0);
  const std::vector<Case> cases = {
      {fifo, "nothing reads"},
      {"/nonexistent-folder/run.wav", "No such file or directory"},
      {linked, "symbolic link"},
      {dangling, "symbolic link"},
  };
  for (const Case& c : cases) {
    PtyTerminal::Options o;
    o.environment = {"VORNA_AUDIO=wav:" + c.path};
    PtyTerminal t(o);
    auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << c.path << ": still waiting\n" << t.dump();
    EXPECT_TRUE(exit->exited) << c.path;
    EXPECT_EQ(exit->status, 2) << c.path;
    EXPECT_NE(t.output().find(c.path), std::string::npos) << t.output();
    EXPECT_NE(t.output().find(c.reason), std::string::npos) << t.output();
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << c.path << ": the terminal was touched";
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << c.path;
  }
  EXPECT_EQ(readFile(precious), "keep me\n");
  EXPECT_NE(::access(nowhere.c_str(), F_OK), 0) << "a file was made where the dangling link points";
  for (const std::string& path : {fifo, precious, linked, dangling, nowhere}) ::unlink(path.c_str());
}

}  // namespace
}  // namespace vorna::test
