#include "platform/terminal/terminal.h"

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

  void setSize(unsigned short columns, unsigned short rows) {
    winsize ws{};
    ws.ws_col = columns;
    ws.ws_row = rows;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &ws), 0);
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
    std::string request;  // "" when it does not ask
  };
  // Too small means under 80 x 24; neither dimension is asked to shrink.
  const std::vector<Case> cases = {
      {80, 25, ""},
      {132, 50, ""},
      {79, 25, "\x1b[8;25;80t"},
      {80, 24, ""},
      {40, 10, "\x1b[8;25;80t"},
      {200, 20, "\x1b[8;25;200t"},
      {79, 30, "\x1b[8;30;80t"},
      {80, 23, "\x1b[8;25;80t"},
  };
  Terminal terminal(slave, false, slave);
  ASSERT_TRUE(terminal.enterRawMode());
  for (const auto& c : cases) {
    setSize(c.columns, c.rows);
    auto size = terminal.size();
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->columns, c.columns);
    EXPECT_EQ(size->rows, c.rows);
    EXPECT_EQ(terminal.requestMinimumSize(), !c.request.empty()) << c.columns << "x" << c.rows;
    const bool asks = !c.request.empty();
    std::string sent = readMaster(asks ? c.request.size() : 1, std::chrono::milliseconds(asks ? 5000 : 100));
    EXPECT_EQ(sent, c.request) << c.columns << "x" << c.rows;
  }
}

// The suspend character comes from the mode saved at start, and only while
// the keyboard is the terminal in raw mode.
TEST_F(PtyPair, TheSuspendCharacterOfTheSavedMode) {
  struct Case {
    const char* what;
    cc_t suspend;
    bool signals;
    bool keyboardHere;
    std::optional<std::uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"CTRL+Z", 0x1A, true, true, 0x1A},
      {"stty susp ^Y", 0x19, true, true, 0x19},
      {"stty susp undef", _POSIX_VDISABLE, true, true, std::nullopt},
      {"stty -isig", 0x1A, false, true, std::nullopt},
      {"keyboard elsewhere", 0x1A, true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    termios mode = original;
    mode.c_cc[VSUSP] = c.suspend;
    if (!c.signals) mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &mode), 0);
    Terminal terminal(slave, false, c.keyboardHere ? slave : -1);
    EXPECT_EQ(terminal.suspendCharacter(), std::nullopt) << c.what << ": before raw mode";
    ASSERT_TRUE(terminal.enterRawMode());
    EXPECT_EQ(terminal.suspendCharacter(), c.expected) << c.what;
    terminal.restoreMode();
  }
}

// At the end the terminal is asked back to its size only when it took the
// request and has kept the size asked for since.
TEST_F(PtyPair, TheSizeAskedForIsAskedBackAtTheEndOnlyWhileItHolds) {
  struct Case {
    const char* what;
    unsigned short columnsAtEnd, rowsAtEnd;
    bool asksBack;
  };
  for (const Case& c : {Case{"took it", 80, 25, true}, Case{"ignored it", 60, 20, false},
                        Case{"resized by the user since", 100, 40, false}}) {
    Terminal terminal(slave, false, slave);
    ASSERT_TRUE(terminal.enterRawMode());
    setSize(60, 20);
    ASSERT_TRUE(terminal.requestMinimumSize());
    const std::string asked = "\x1b[8;25;80t";
    EXPECT_EQ(readMaster(asked.size(), std::chrono::seconds(5)), asked);
    setSize(c.columnsAtEnd, c.rowsAtEnd);
    terminal.restoreRequestedSize();
    terminal.restoreRequestedSize();  // once only
    const std::string back = "\x1b[8;20;60t";
    EXPECT_EQ(readMaster(c.asksBack ? back.size() + 1 : 1, std::chrono::milliseconds(c.asksBack ? 1000 : 100)),
              c.asksBack ? back : "")
        << c.what;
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
