#include "platform/system_clock.h"

#include <gtest/gtest.h>

#include "support/faked_clock.h"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vorna {
namespace {

// Set in the environment of the copy of this binary started under faketime.
constexpr const char* childVariable = "VORNA_SYSTEM_CLOCK_CHILD";
constexpr const char* marker = "CLOCK_TEXT=";

TEST(SystemClock, GivesTheTimeOfDayAsClockText) {
  SystemClock clock;
  const LocalTime time = clock.localTime();
  EXPECT_GE(time.hours, 0);
  EXPECT_LE(time.hours, 23);
  EXPECT_GE(time.minutes, 0);
  EXPECT_LE(time.minutes, 59);
  EXPECT_GE(time.seconds, 0);
  EXPECT_LE(time.seconds, 59);
  EXPECT_GE(time.hundredths, 0);
  EXPECT_LE(time.hundredths, 99);
  const std::string text = clockText(time);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
  // Equal unless the hundredths rounded the seconds up.
  if (time.hundredths < 50) {
    EXPECT_EQ(text, expected);
  }
  EXPECT_EQ(text.size(), 8u);
  if (std::getenv(childVariable) != nullptr) std::printf("\n%s%s\n", marker, text.c_str());
}

// Runs argv with extra environment entries; returns its standard output.
std::string runAndCapture(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                          int& status) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

  std::vector<std::string> envStrings(extraEnv);
  for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args(argv);
  std::vector<char*> argp;
  for (std::string& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    waitpid(pid, &status, 0);
  }
  close(pipeFds[0]);
  return out;
}

TEST(SystemClock, FollowsAFakedRealTimeClock) {
  if (std::getenv(childVariable) != nullptr) GTEST_SKIP() << "running as the faked child";
  const auto faked = test::fakedClockEnvironment("@2026-01-01 12:00:30");
  if (!faked) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  std::vector<std::string> environment = {std::string(childVariable) + "=1", "TZ=UTC",
                                          // libfaketime is preloaded ahead of a sanitizer runtime.
                                          "ASAN_OPTIONS=verify_asan_link_order=0"};
  environment.insert(environment.end(), faked->begin(), faked->end());
  int status = -1;
  const std::string out =
      runAndCapture({self, "--gtest_filter=SystemClock.GivesTheTimeOfDayAsClockText"}, environment, status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  const std::size_t at = out.find(marker);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at + std::strlen(marker), 8), "12:00:30");
}

}  // namespace
}  // namespace vorna
