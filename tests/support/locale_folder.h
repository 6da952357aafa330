#pragma once
// Japanese locales compiled with localedef into a fresh temporary folder,
// for a program run with LOCPATH pointing there: ja_JP.eucJP (EUC-JP) and
// ja_JP.SJIS (Shift_JIS). Nothing is installed on the machine.

#include <string>

namespace vorna::test {

class LocaleFolder {
 public:
  LocaleFolder();  // throws when localedef fails
  ~LocaleFolder();
  LocaleFolder(const LocaleFolder&) = delete;
  LocaleFolder& operator=(const LocaleFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vorna::test
