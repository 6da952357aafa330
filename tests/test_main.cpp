// The main of every test program. Each run (ctest runs one test per
// process) gets its own HOME and XDG_RUNTIME_DIR in a fresh temporary
// folder, removed at the end, so that nothing a test reaches lands in the
// home of whoever runs the tests: ALSA's pulse plugin writes
// ~/.config/pulse/cookie, a sound server its runtime folder. libpulse's
// autospawn is off, and no sound server of the user's is named (PULSE_SERVER
// and the X display's), so a test never starts or plays on the user's own
// server; the tests that need one start a private server
// (support/pulse_server.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

class PrivateHome {
 public:
  PrivateHome() {
    // In the temporary directory (TMPDIR, else /tmp).
    std::error_code noTemporary;
    std::string pattern = (std::filesystem::temp_directory_path(noTemporary) / "vorna-test-home-XXXXXX").string();
    if (noTemporary) {
      std::fprintf(stderr, "test main: no temporary directory: %s\n", noTemporary.message().c_str());
      std::exit(1);
    }
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("test main: mkdtemp");
      std::exit(1);
    }
    dir_ = pattern;
    const std::filesystem::path runtime = dir_ / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::filesystem::path clientConfig = dir_ / "pulse-client.conf";
    std::ofstream(clientConfig) << "autospawn = no\n";
    ::setenv("HOME", dir_.c_str(), 1);
    // The user's cache folder too (the program keeps files in it).
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("PULSE_CLIENTCONFIG", clientConfig.c_str(), 1);
    ::unsetenv("PULSE_SERVER");
    ::unsetenv("PULSE_RUNTIME_PATH");
    ::unsetenv("DISPLAY");
  }
  ~PrivateHome() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

 private:
  std::filesystem::path dir_;
};

}  // namespace

int main(int argc, char** argv) {
  PrivateHome home;
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
