// Input the program must survive: endless or huge redirected input, closed
// standard streams, a paste that never ends, and a silent pipe on standard
// input while the break key is pressed at the terminal.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

const std::string overflow = "計算結果がオーバーフローしました(ERR=6)";

TEST(RedirectedInput, EndlessOrHugeInputKeepsMemoryBounded) {
  if (sanitizedBuild) GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a data limit";
  // A sparse file: 100 MB of NUL bytes that take no room on the disk.
  const std::string hundredMegabytes = tempPath("hostile", "nul.bin");
  {
    int fd = ::open(hundredMegabytes.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 100 * 1000 * 1000), 0);
    ::close(fd);
  }
  for (const std::string& input : {std::string("/dev/zero"), hundredMegabytes}) {
    PtyTerminal::Options o;
    o.stdinFile = input;
    // 128 MiB of data: what was read ahead of the program once grew past it
    // within a second (and malloc's failure aborted the program).
    o.wrapper = {"sh", "-c", "ulimit -c 0; ulimit -d 131072; exec \"$0\""};
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << input << "\n" << t.dump();
    std::optional<ExitResult> exit = t.waitExit(3s);
    if (!exit) {
      t.sendSignal(SIGTERM);
      exit = t.waitExit(10s);
      ASSERT_TRUE(exit.has_value()) << input;
      EXPECT_FALSE(exit->exited) << input;
      EXPECT_EQ(exit->signal, SIGTERM) << input << ": still running until told to end";
    } else {
      EXPECT_TRUE(exit->exited) << input << ": killed by signal " << exit->signal;
      EXPECT_EQ(exit->status, 0) << input;
    }
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << input;
  }
  ::unlink(hundredMegabytes.c_str());
}

// The peak resident memory of a running process (VmHWM), in kB; -1 when
// /proc does not tell.
long peakResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// `yes | vorna`: a writer that never stops feeding "y\n" into a pipe.
class EndlessLines {
 public:
  EndlessLines() : pipe_("hostile", "yes.fifo") {
    if (!pipe_.ok()) return;
    writer_ = std::thread([this] {
      std::string lines;
      for (int i = 0; i < 2048; ++i) lines += "y\n";
      int fd = ::open(pipe_.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return;
      while (!stop_) {
        if (::write(fd, lines.data(), lines.size()) < 0 && errno == EAGAIN) {
          pollfd p{fd, POLLOUT, 0};
          ::poll(&p, 1, 50);
        }
      }
      ::close(fd);
    });
  }
  ~EndlessLines() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
  }
  bool ok() const { return pipe_.ok(); }
  const std::string& path() const { return pipe_.path(); }

 private:
  SilentPipe pipe_;  // keeps the pipe open, so the writer's open never waits
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

TEST(RedirectedInput, AnEndlessPipeOfLinesIsTakenAsTypedWithMemoryBounded) {
  EndlessLines yes;
  ASSERT_TRUE(yes.ok());
  PtyTerminal::Options o;
  o.stdinFile = yes.path();
  PtyTerminal t(o);
  // Line feeds are no line ends: the question count's line fills with "y"
  // up to the line's 255 bytes and takes no more, while the reader goes on
  // taking the pipe.
  const std::string fullLine = questionCountPrompt + " " + std::string(255, 'y');
  ASSERT_TRUE(t.waitFor([&] { return screenText(t).find(fullLine) != std::string::npos; })) << t.dump();
  t.waitFor([] { return false; }, 5s);  // the screen is read meanwhile
  const long peak = peakResidentKilobytes(t.pid());
  ASSERT_GT(peak, 0);
  // A fault check, not a measure: a quiz needs a few MiB; what was read
  // ahead of the program once grew by 150 MB a second.
  if (!sanitizedBuild) {
    EXPECT_LT(peak, 100 * 1024) << "kB";
  }
  EXPECT_FALSE(t.waitExit(0ms).has_value()) << "the program still waits for the line's end\n" << t.dump();
  EXPECT_NE(screenText(t).find(fullLine), std::string::npos) << t.dump();
  t.sendSignal(SIGTERM);
  auto exit = t.waitExit(10s);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->signal, SIGTERM);
  EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode()));
}

TEST(ClosedStreams, AClosedStreamIsEmptyOrDiscardsAndNeverBecomesTheTerminal) {
  struct Case {
    const char* redirections;
    bool inputClosed;
  };
  const std::vector<Case> cases = {
      {">&-", false},
      {"<&- >&-", true},
      {"<&- >&- 2>&-", true},
  };
  for (const Case& c : cases) {
    PtyTerminal::Options o;
    o.wrapper = {"sh", "-c", std::string("exec \"$0\" ") + c.redirections};
    PtyTerminal t(o);
    ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn")) << c.redirections << "\n" << t.dump();
    if (!c.inputClosed) {
      // The keys come from the terminal; the report meant for standard
      // output is discarded, never drawn on the screen.
      ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << c.redirections << "\n" << t.dump();
      t.type("1E39\r");
    }
    // A closed standard input is an empty one: the opening's key poll
    // finds its end and the program ends normally.
    auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << c.redirections << "\n" << t.dump();
    EXPECT_TRUE(exit->exited) << c.redirections << ": signal " << exit->signal;
    EXPECT_EQ(exit->status, 0) << c.redirections;
    EXPECT_EQ(screenText(t).find(overflow), std::string::npos) << c.redirections << "\n" << t.dump();
    EXPECT_TRUE(sameMode(t.currentMode(), t.initialMode())) << c.redirections;
  }
}

TEST(BreakKey, AnUnendedPasteNeverKeepsTheBreakFromComing) {
  struct Case {
    const char* what;
    std::string typed;
    std::chrono::milliseconds before;  // waited between the paste and the key
  };
  const std::vector<Case> cases = {
      {"STOP inside the paste", "\x1b[24~", 0ms},
      {"CTRL+C once the paste is over", "\x03", 2500ms},
  };
  for (const Case& c : cases) {
    PtyTerminal t;
    ASSERT_TRUE(t.waitForText(5, questionCountPrompt)) << t.dump();
    t.type("\x1b[200~abc");
    ASSERT_TRUE(t.waitForText(5, "abc")) << c.what << "\n" << t.dump();
    t.waitFor([] { return false; }, c.before);
    t.type(c.typed);
    ASSERT_TRUE(t.waitForText(5, "*Break*", 10s)) << c.what << "\n" << t.dump();
    auto exit = pressKeysUntilExit(t);
    ASSERT_TRUE(exit.has_value()) << c.what;
    EXPECT_EQ(exit->status, 0) << c.what;
  }
}

TEST(BreakKey, EndsTheKeyPollsWaitingForASilentPipe) {
  struct Case {
    const char* what;
    std::string fed;    // written into the pipe, then it falls silent
    std::string above;  // shown on the row above the break's text
  };
  const std::vector<Case> cases = {
      // At 0 us a step the opening reaches its poll at once and waits there
      // for standard input's next byte; the banner leaves the cursor below.
      {"the opening's poll", "", "VER 0.8 Zarn"},
      // A pace at the opening, then a whole quiz.
      {"the continue prompt's poll", "15\r2\rC\rC\rC\rC\rC\r", continuePrompt},
  };
  for (const Case& c : cases) {
    SilentPipe pipe("hostile", "stdin.fifo");
    ASSERT_TRUE(pipe.ok());
    PtyTerminal::Options o;
    o.stdinFile = pipe.path();
    PtyTerminal t(o);
    ASSERT_TRUE(pipe.write(c.fed));
    int aboveRow = 0;
    auto shown = [&] {
      for (int row = 1; row <= 25; ++row)
        if (t.rowText(row).find(c.above) != std::string::npos) aboveRow = row;
      return aboveRow > 0;
    };
    ASSERT_TRUE(t.waitFor(shown, 60s)) << c.what << "\n" << t.dump();
    t.waitFor([] { return false; }, 300ms);
    t.type("\x03");  // the terminal's interrupt key
    auto exit = t.waitExit(10s);
    ASSERT_TRUE(exit.has_value()) << c.what << "\n" << t.dump();
    EXPECT_EQ(exit->status, 0) << c.what;
    EXPECT_EQ(t.rowText(aboveRow + 1), "*Break*") << c.what << "\n" << t.dump();
  }
}

}  // namespace
}  // namespace vorna::test
