/*
 * Checks when a private folder for libpulse is planned, and how it is made and removed. The first
 * test gives planPulseFolder a table's variables and existing paths, so it touches neither the
 * real environment nor the disk. The second runs PulseClientFolder for real: it changes variables
 * of the whole process and points HOME and TMPDIR at temporary folders before constructing the
 * object. Its last part depends on the PULSE_ variables that the first object leaves set.
 */
#include "platform/audio/pulse_client_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/temporary_folder.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

TEST(PulseClientFolder, IsPlannedOnlyWhereLibpulseWouldWriteIntoAFreshHome) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::set<std::string> present;  // paths that exist
    PulseFolderPlan plan;
  };
  const PulseFolderPlan none{false, false};
  const PulseFolderPlan both{true, true};
  const std::map<std::string, std::string> bare = {{"HOME", "/home/u"}};
  // insert keeps keys that are already there, so a HOME given by the case itself would win over
  // the one in bare.
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(bare.begin(), bare.end());
    return more;
  };
  // Empty values do not all count alike. An empty XDG_RUNTIME_DIR still rules the folder out,
  // while an empty DISPLAY, HOME or XDG_CONFIG_HOME acts as if unset. With XDG_CONFIG_HOME "/cfg"
  // the path that matters is "/cfg/pulse", so an existing "/home/u/.config/pulse" changes nothing
  // and both parts are planned.
  const std::vector<Case> cases = {
      {"no runtime folder, a fresh home", bare, {}, both},
      // A server on the display may publish its cookie there.
      {"an X display", with({{"DISPLAY", ":0"}}), {}, {true, false}},
      {"an empty DISPLAY", with({{"DISPLAY", ""}}), {}, both},
      {"XDG_RUNTIME_DIR set", with({{"XDG_RUNTIME_DIR", "/run/user/1000"}}), {}, none},
      {"XDG_RUNTIME_DIR set and empty", with({{"XDG_RUNTIME_DIR", ""}}), {}, none},
      {"PULSE_RUNTIME_PATH set", with({{"PULSE_RUNTIME_PATH", "/somewhere"}}), {}, none},
      {"PULSE_COOKIE set", with({{"PULSE_COOKIE", "/somewhere/cookie"}}), {}, none},
      {"no HOME", {}, {}, none},
      {"an empty HOME", {{"HOME", ""}}, {}, none},
      // A server of the user's has run with this home: its runtime link
      // and cookie are there.
      {"~/.config/pulse there", bare, {"/home/u/.config/pulse"}, none},
      {"~/.pulse there", bare, {"/home/u/.pulse"}, none},
      {"~/.pulse-cookie there", bare, {"/home/u/.pulse-cookie"}, none},
      {"XDG_CONFIG_HOME/pulse there", with({{"XDG_CONFIG_HOME", "/cfg"}}), {"/cfg/pulse"}, none},
      {"XDG_CONFIG_HOME set: ~/.config/pulse is not libpulse's",
       with({{"XDG_CONFIG_HOME", "/cfg"}}),
       {"/home/u/.config/pulse"},
       both},
      {"XDG_CONFIG_HOME empty: ~/.config/pulse is", with({{"XDG_CONFIG_HOME", ""}}), {"/home/u/.config/pulse"}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentLookup environment = [&](const char* name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    // Paths are compared as text, so the table must spell them exactly as the planner builds them.
    const auto present = [&](const fs::path& path) { return c.present.count(path.string()) != 0; };
    const PulseFolderPlan plan = planPulseFolder(environment, present);
    EXPECT_EQ(plan.runtime, c.plan.runtime);
    EXPECT_EQ(plan.cookie, c.plan.cookie);
  }
}

// The folder itself, in this process: made in TMPDIR with mode 0700, named
// in libpulse's variables, removed with what was put in it; and nothing
// made where libpulse's variables are already set.
TEST(PulseClientFolder, IsMadeInTheTemporaryDirectoryAndRemoved) {
  test::TemporaryFolder home("vorna-pulse-client-home");
  test::TemporaryFolder temporary("vorna-pulse-client-tmp");
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldTemporary = std::getenv("TMPDIR");
  // Copied into a string before the setenv calls below, which may invalidate the pointer that
  // getenv returned.
  const std::optional<std::string> savedTemporary =
      oldTemporary ? std::optional<std::string>(oldTemporary) : std::nullopt;
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("PULSE_RUNTIME_PATH");
  ::unsetenv("PULSE_COOKIE");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("DISPLAY");
  {
    PulseClientFolder client;
    // Kept as a copy, because folder() is empty after remove() and the path is still needed to
    // check that the directory is gone.
    const fs::path folder = client.folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.parent_path(), fs::path(temporary.path()));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving just the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_NE(std::getenv("PULSE_RUNTIME_PATH"), nullptr);
    ASSERT_NE(std::getenv("PULSE_COOKIE"), nullptr);
    // Both names lie directly inside the folder, so removing it takes the runtime directory and
    // the cookie along.
    EXPECT_EQ(fs::path(std::getenv("PULSE_RUNTIME_PATH")).parent_path(), folder);
    EXPECT_EQ(fs::path(std::getenv("PULSE_COOKIE")).parent_path(), folder);
    // What libpulse makes there.
    fs::create_directory(std::getenv("PULSE_RUNTIME_PATH"));
    // The temporary stream closes at the end of this statement, so the cookie is on disk before
    // remove() runs and the folder is not empty when it is deleted.
    std::ofstream(std::getenv("PULSE_COOKIE")) << "cookie";
    client.remove();
    EXPECT_TRUE(client.folder().empty());
    EXPECT_FALSE(fs::exists(folder));
    client.remove();  // once only
  }
  EXPECT_TRUE(fs::is_empty(temporary.path()));
  EXPECT_TRUE(fs::is_empty(home.path()));

  // Now libpulse's variables are set (by the folder above): nothing is made.
  {
    PulseClientFolder client;
    EXPECT_TRUE(client.folder().empty());
  }
  EXPECT_TRUE(fs::is_empty(temporary.path()));
  ::unsetenv("PULSE_RUNTIME_PATH");
  ::unsetenv("PULSE_COOKIE");
  ::setenv("HOME", oldHome.c_str(), 1);
  // An unset TMPDIR is unset again, not left as an empty string.
  if (savedTemporary) {
    ::setenv("TMPDIR", savedTemporary->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace vorna
