#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds at destruction, and a way to run a tool that fills it.

#include <string>
#include <vector>

namespace vorna::test {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix);  // throws when it cannot be made
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs a program (found on PATH) with these arguments and waits for it;
// its exit status, or -1 when it could not run or was killed.
int runProgram(const std::vector<std::string>& arguments);

}  // namespace vorna::test
