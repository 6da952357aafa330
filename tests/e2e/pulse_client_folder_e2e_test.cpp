// The real program without XDG_RUNTIME_DIR, in a fresh HOME and with a
// temporary directory of its own (TMPDIR): libpulse's runtime folder and
// cookie go into the program's own folder there, and once the program has
// ended, by its keys or by a signal, HOME and the temporary directory are
// empty again.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/pulse_server.h"
#include "support/temporary_folder.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PtyTerminal;
using test::PulseServer;

std::vector<fs::path> entriesOf(const std::string& folder) {
  std::vector<fs::path> entries;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) entries.push_back(entry.path());
  return entries;
}

std::string listed(const std::vector<fs::path>& entries) {
  std::string text;
  for (const auto& e : entries) text += "\n  " + e.string();
  return text.empty() ? " (nothing)" : text;
}

// The program's one folder in the temporary directory, or empty.
fs::path clientFolderIn(const std::string& temporary) {
  std::error_code ignored;
  fs::path found;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(temporary, ignored)) {
    ++count;
    found = entry.path();
  }
  if (count != 1 || found.filename().string().rfind("vorna-pulse-client-", 0) != 0) return {};
  return found;
}

TEST(PulseClientFolder, NoRuntimeDirLeavesHomeAndTheTemporaryDirectoryEmpty) {
  struct Case {
    const char* name;
    bool serverNamed;  // PULSE_SERVER names the private server
    int signal;        // ends by this signal, else by its keys (CTRL+C, then a key)
    // What libpulse puts in the program's folder while it runs (the cookie
    // it reads, made there, once it connects), or empty.
    const char* madeThere;
  };
  const std::vector<Case> cases = {
      {"through the private server, ended by its keys", true, 0, "cookie"},
      {"through the private server, ended by SIGTERM", true, SIGTERM, "cookie"},
      {"no server, ended by its keys", false, 0, ""},
  };
  PulseServer server;
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << "PulseAudio cannot start here: " << why;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryFolder home("vorna-e2e-home");
    test::TemporaryFolder temporary("vorna-e2e-tmp");
    {
      PtyTerminal::Options o;
      o.environment = {"VORNA_UNIT_US=1000"};
      if (c.serverNamed) o.environment.push_back("PULSE_SERVER=" + server.address());
      o.wrapper = {
          "env", "-u", "XDG_RUNTIME_DIR", "-u", "VORNA_AUDIO", "HOME=" + home.path(), "TMPDIR=" + temporary.path()};
      PtyTerminal t(o);
      // Without a sound output the quiz stops at its first line, at the
      // closing prompt.
      const std::string prompt = "何かキーを押してください";
      if (c.serverNamed) {
        ASSERT_TRUE(t.waitForText(3, "VER 0.8 Zarn", 20s)) << t.dump();
      } else {
        ASSERT_TRUE(t.waitFor([&] { return test::screenText(t).find(prompt) != std::string::npos; })) << t.dump();
      }
      fs::path folder;
      EXPECT_TRUE(t.waitFor(
          [&] {
            folder = clientFolderIn(temporary.path());
            return !folder.empty() && (*c.madeThere == 0 || fs::exists(folder / c.madeThere));
          },
          10s))
          << "in TMPDIR while the program runs:" << listed(entriesOf(temporary.path()));
      if (!folder.empty()) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
      }
      if (c.signal != 0) {
        t.sendSignal(c.signal);
        const auto exit = t.waitExit(20s);
        ASSERT_TRUE(exit.has_value()) << "the program hangs\n" << t.dump();
        EXPECT_FALSE(exit->exited);
        EXPECT_EQ(exit->signal, c.signal);
      } else {
        if (c.serverNamed) {
          t.type("\x03");
          ASSERT_TRUE(t.waitFor([&] { return test::screenText(t).find(prompt) != std::string::npos; })) << t.dump();
        }
        const auto exit = test::pressKeysUntilExit(t);
        ASSERT_TRUE(exit.has_value()) << "the program hangs\n" << t.dump();
        EXPECT_TRUE(exit->exited) << t.dump();
      }
    }
    const auto inHome = entriesOf(home.path());
    EXPECT_TRUE(inHome.empty()) << "left in HOME:" << listed(inHome);
    const auto inTemporary = entriesOf(temporary.path());
    EXPECT_TRUE(inTemporary.empty()) << "left in TMPDIR:" << listed(inTemporary);
  }
}

}  // namespace
}  // namespace vorna
