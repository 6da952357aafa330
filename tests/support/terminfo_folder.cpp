#include "support/terminfo_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vorna::test {

const char* const testTerminalSource =
    "vorna-test|a terminal whose key strings differ from the built-in tables,\n"
    "\tam, cols#80, lines#25, colors#8,\n"
    "\tsmkx=\\E[?1h\\E=, rmkx=\\E[?1l\\E>,\n"
    "\tkdch1=\\E[91~, kich1=\\E[92~, khome=\\E[93~, kend=\\E[94~,\n"
    "\tkpp=\\E[95~, knp=\\E[96~, kf11=\\E[97~, kf12=\\E[98~,\n";

TerminfoFolder::TerminfoFolder(const std::string& source) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorna-terminfo-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  const std::string file = path_ + "/entry.src";
  std::ofstream(file) << source;
  pid_t child = ::fork();
  if (child == 0) {
    // -o: into this folder only, never the home folder.
    ::execlp("tic", "tic", "-x", "-o", path_.c_str(), file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::filesystem::remove_all(path_);
    throw std::runtime_error("tic could not compile the test terminal's entry");
  }
}

TerminfoFolder::~TerminfoFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vorna::test
