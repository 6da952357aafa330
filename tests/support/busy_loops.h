#pragma once
// Busy loops in child processes, for the lifetime of the object: the load
// of a machine whose cores are all taken. Each child dies with its parent,
// so a test that fails on the way never leaves one behind.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace vorna::test {

class BusyLoops {
 public:
  // loops busy loops, all pinned to cpu when one is given.
  explicit BusyLoops(int loops, std::optional<int> cpu = std::nullopt) {
    for (int i = 0; i < loops; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (cpu) {
          cpu_set_t set;
          CPU_ZERO(&set);
          CPU_SET(*cpu, &set);
          ::sched_setaffinity(0, sizeof set, &set);
        }
        for (;;) __asm__ volatile("");
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  // One busy loop per core.
  static int everyCore() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

  ~BusyLoops() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

  std::size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace vorna::test
