#include "support/locale_folder.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vorna::test {

LocaleFolder::LocaleFolder() : TemporaryFolder("vorna-locales") {
  for (const char* charmap : {"EUC-JP", "SHIFT_JIS"}) {
    const std::string target = path() + (std::string(charmap) == "EUC-JP" ? "/ja_JP.eucJP" : "/ja_JP.SJIS");
    // -c: Shift_JIS is no ASCII superset, which localedef warns about with
    // a non-zero status; the locale is written all the same.
    runProgram({"localedef", "--quiet", "-c", "-i", "ja_JP", "-f", charmap, target});
    if (!std::filesystem::exists(target + "/LC_CTYPE")) {
      throw std::runtime_error("localedef could not compile the Japanese locales (scripts/install-deps.sh test)");
    }
  }
}

}  // namespace vorna::test
