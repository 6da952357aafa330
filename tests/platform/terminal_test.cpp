#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vorna {
namespace {

// A pseudo-terminal pair in its default (cooked) mode; the slave side plays
// the program's terminal.
class PtyPair : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(::tcgetattr(slave, &original), 0);
  }
  void TearDown() override {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }

  // Everything the master side can read within the timeout, stopping as
  // soon as `size` bytes have come.
  std::string readMaster(std::size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // What the program reads from its terminal after the user typed `typed`.
  std::string typeAndRead(const std::string& typed) {
    EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string got;
    char buffer[64];
    for (int i = 0; i < 100 && got.size() < typed.size(); ++i) {
      pollfd p{slave, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::read(slave, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int master = -1;
  int slave = -1;
  termios original{};
};

TEST_F(PtyPair, RawModeTurnsOffEverythingThatWouldEatKeys) {
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  termios mode{};
  ASSERT_EQ(::tcgetattr(slave, &mode), 0);
  struct Flag {
    const char* name;
    tcflag_t field;
    tcflag_t bit;
  };
  const std::vector<Flag> cleared = {
      {"ECHO", mode.c_lflag, ECHO},     {"ICANON", mode.c_lflag, ICANON}, {"ISIG", mode.c_lflag, ISIG},
      {"IEXTEN", mode.c_lflag, IEXTEN}, {"IXON", mode.c_iflag, IXON},     {"ICRNL", mode.c_iflag, ICRNL},
      {"OPOST", mode.c_oflag, OPOST},
  };
  for (const auto& f : cleared) EXPECT_EQ(f.field & f.bit, 0u) << f.name << " still set";
  EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(mode.c_cc[VMIN], 1);
  EXPECT_EQ(mode.c_cc[VTIME], 0);
  // What that means for the keys: CTRL+C, CTRL+S, CR and DEL arrive as
  // bytes, unechoed, one read without waiting for a line end.
  EXPECT_EQ(typeAndRead("\x03\x13\r\x7f"
                        "a"),
            "\x03\x13\r\x7f"
            "a");
  EXPECT_EQ(readMaster(1, std::chrono::milliseconds(100)), "") << "raw mode must not echo";
}

TEST_F(PtyPair, RestoreBringsBackTheModeFoundAtStartOnce) {
  {
    Terminal terminal(slave, false, slave);
    ASSERT_TRUE(terminal.enterRawMode());
    ASSERT_NE(terminal.savedMode(), nullptr);
    terminal.restoreMode();
    termios mode{};
    ASSERT_EQ(::tcgetattr(slave, &mode), 0);
    EXPECT_EQ(mode.c_iflag, original.c_iflag);
    EXPECT_EQ(mode.c_oflag, original.c_oflag);
    EXPECT_EQ(mode.c_lflag, original.c_lflag);
    EXPECT_EQ(mode.c_cflag, original.c_cflag);
    EXPECT_EQ(std::vector<cc_t>(mode.c_cc, mode.c_cc + NCCS), std::vector<cc_t>(original.c_cc, original.c_cc + NCCS));
    // A mode set by someone else after the restore is left alone by the
    // second restore and by the destructor.
    termios other = original;
    other.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &other), 0);
    terminal.restoreMode();
  }
  termios mode{};
  ASSERT_EQ(::tcgetattr(slave, &mode), 0);
  EXPECT_EQ(mode.c_lflag & ECHO, 0u);
}

TEST_F(PtyPair, DestructorRestoresTheMode) {
  {
    Terminal terminal(slave, false, slave);
    ASSERT_TRUE(terminal.enterRawMode());
  }
  termios mode{};
  ASSERT_EQ(::tcgetattr(slave, &mode), 0);
  EXPECT_EQ(mode.c_lflag, original.c_lflag);
  EXPECT_EQ(mode.c_iflag, original.c_iflag);
}

TEST_F(PtyPair, AScreenOnlyTerminalStopsEchoingButKeepsTheInterruptKey) {
  // The keyboard is a pipe, the terminal only shows the screen: keys typed
  // at it must not echo over the screen, and CTRL+C must still interrupt.
  {
    Terminal terminal(slave, false, -1);
    ASSERT_TRUE(terminal.enterRawMode());
    EXPECT_TRUE(terminal.rawMode());
    EXPECT_EQ(terminal.modeFd(), slave);
    termios mode{};
    ASSERT_EQ(::tcgetattr(slave, &mode), 0);
    EXPECT_EQ(mode.c_lflag & ECHO, 0u);
    EXPECT_EQ(mode.c_lflag & ICANON, 0u);
    EXPECT_NE(mode.c_lflag & ISIG, 0u);
    EXPECT_EQ(mode.c_cc[VINTR], original.c_cc[VINTR]);
    // No paste marks and no keypad mode: the keys are not read from this terminal.
    terminal.setKeypadStrings("\x1b=", "\x1b>");
    terminal.enterKeyboardModes();
    EXPECT_EQ(readMaster(1, std::chrono::milliseconds(100)), "");
  }
  termios mode{};
  ASSERT_EQ(::tcgetattr(slave, &mode), 0);
  EXPECT_EQ(mode.c_lflag, original.c_lflag);
  EXPECT_EQ(mode.c_iflag, original.c_iflag);
  EXPECT_EQ(mode.c_oflag, original.c_oflag);
}

TEST_F(PtyPair, PasteMarksAreSwitchedOnWithTheKeyboardAndOffAtTheRestore) {
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  terminal.enterKeyboardModes();
  EXPECT_EQ(readMaster(8), "\x1b[?2004h");
  terminal.restoreMode();
  EXPECT_EQ(readMaster(8), "\x1b[?2004l");
}

TEST_F(PtyPair, TakingOverSwitchesTheKeypadToTransmitAndTheRestoreBack) {
  Terminal terminal(slave, false, slave);
  terminal.setKeypadStrings("\x1b[?1h\x1b=", "\x1b[?1l\x1b>");
  // Taken, handed back and taken again: each time the same modes.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(terminal.takeOver());
    EXPECT_TRUE(terminal.rawMode());
    EXPECT_EQ(readMaster(15), "\x1b[?2004h\x1b[?1h\x1b=");
    terminal.restoreMode();
    EXPECT_EQ(readMaster(15), "\x1b[?1l\x1b>\x1b[?2004l");
    termios mode{};
    ASSERT_EQ(::tcgetattr(slave, &mode), 0);
    EXPECT_EQ(mode.c_lflag, original.c_lflag);
  }
}

TEST_F(PtyPair, LargeWritesArriveWholeAndInOrder) {
  // Far more than the terminal buffers: the writes come back short and,
  // on a non-blocking descriptor, with EAGAIN, and must be carried on.
  ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
  std::string payload;
  for (int i = 0; payload.size() < 300000; ++i) payload += "line " + std::to_string(i) + ";";
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());  // OPOST off: bytes pass unchanged
  std::string got;
  std::thread reader([&] { got = readMaster(payload.size(), std::chrono::seconds(60)); });
  terminal.write(payload);
  reader.join();
  EXPECT_EQ(got.size(), payload.size());
  EXPECT_TRUE(got == payload);
}

TEST_F(PtyPair, SizeAndTheResizeRequest) {
  struct Case {
    unsigned short columns, rows;
    bool asks;
  };
  const std::vector<Case> cases = {{80, 25, false}, {132, 50, false}, {79, 25, true},
                                   {80, 24, true},  {40, 10, true},   {200, 24, true}};
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  for (const auto& c : cases) {
    winsize ws{};
    ws.ws_col = c.columns;
    ws.ws_row = c.rows;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);
    auto size = terminal.size();
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->columns, c.columns);
    EXPECT_EQ(size->rows, c.rows);
    EXPECT_EQ(terminal.requestMinimumSize(), c.asks) << c.columns << "x" << c.rows;
    std::string sent = readMaster(c.asks ? 10 : 1, std::chrono::milliseconds(c.asks ? 5000 : 100));
    EXPECT_EQ(sent, c.asks ? "\x1b[8;25;80t" : "") << c.columns << "x" << c.rows;
  }
}

TEST(TerminalWithoutScreen, WritesGoNowhere) {
  Terminal terminal(-1, false, -1);
  EXPECT_FALSE(terminal.hasScreen());
  EXPECT_EQ(terminal.size(), std::nullopt);
  EXPECT_FALSE(terminal.requestMinimumSize());
  terminal.write("ignored");
  EXPECT_FALSE(terminal.gone());
}

TEST_F(PtyPair, TerminalClosedUnderTheProgramRaisesHangUp) {
  sigset_t hup, old;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &hup, &old), 0);
  Terminal terminal(slave, false, -1);
  ::close(master);
  master = -1;
  terminal.write("after the close");
  EXPECT_TRUE(terminal.gone());
  timespec none{0, 0};
  EXPECT_EQ(::sigtimedwait(&hup, nullptr, &none), SIGHUP);
  terminal.write("again");  // no second hang-up
  EXPECT_EQ(::sigtimedwait(&hup, nullptr, &none), -1);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace
}  // namespace vorna
