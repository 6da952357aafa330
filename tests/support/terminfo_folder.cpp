/*
 * Writes a terminal description into the base class's folder and has tic compile it there, so
 * source and compiled entry disappear together.
 */
#include "support/terminfo_folder.h"

#include <fstream>
#include <stdexcept>

namespace vorna::test {

const char* const testTerminalSource =
    "vorna-test|a terminal whose key strings differ from the built-in tables,\n"
    "\tam, cols#80, lines#25, colors#8,\n"
    "\tsmkx=\\E[?1h\\E=, rmkx=\\E[?1l\\E>,\n"
    "\tkdch1=\\E[91~, kich1=\\E[92~, khome=\\E[93~, kend=\\E[94~,\n"
    "\tkpp=\\E[95~, knp=\\E[96~, kf11=\\E[97~, kf12=\\E[98~,\n";

TerminfoFolder::TerminfoFolder(const std::string& source) : TemporaryFolder("vorna-terminfo") {
  const std::string file = path() + "/entry.src";
  // The unnamed stream closes at the end of this statement, so the text is on disk before tic
  // reads it.
  std::ofstream(file) << source;
  // -o: into this folder only, never the home folder.
  if (runProgram({"tic", "-x", "-o", path(), file}) != 0) {
    throw std::runtime_error("tic could not compile the test terminal's entry");
  }
}

}  // namespace vorna::test
