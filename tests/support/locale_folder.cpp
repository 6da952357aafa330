#include "support/locale_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace vorna::test {
namespace {

// localedef -c: Shift_JIS is no ASCII superset, which localedef warns
// about with a non-zero status; the locale is written all the same.
bool compile(const std::string& charmap, const std::string& target) {
  pid_t child = ::fork();
  if (child == 0) {
    ::execlp("localedef", "localedef", "--quiet", "-c", "-i", "ja_JP", "-f", charmap.c_str(), target.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  return std::filesystem::exists(target + "/LC_CTYPE");
}

}  // namespace

LocaleFolder::LocaleFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorna-locales-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (!compile("EUC-JP", path_ + "/ja_JP.eucJP") || !compile("SHIFT_JIS", path_ + "/ja_JP.SJIS")) {
    std::filesystem::remove_all(path_);
    throw std::runtime_error("localedef could not compile the Japanese locales (scripts/install-deps.sh test)");
  }
}

LocaleFolder::~LocaleFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vorna::test
