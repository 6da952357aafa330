#pragma once
// Japanese locales compiled with localedef into a fresh temporary folder,
// for a program run with LOCPATH pointing there: ja_JP.eucJP (EUC-JP) and
// ja_JP.SJIS (Shift_JIS). Nothing is installed on the machine.

#include "support/temporary_folder.h"

namespace vorna::test {

class LocaleFolder : public TemporaryFolder {
 public:
  LocaleFolder();  // throws when localedef fails
};

}  // namespace vorna::test
