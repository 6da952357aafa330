// The busy-polling anchor for the idle CPU figure: for SECONDS seconds,
// asks a non-blocking pipe for input in a tight loop, the way a program
// that spins on its keyboard instead of sleeping would.
// Usage: busy_poll_anchor SECONDS

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  int fds[2];
  if (::pipe(fds) != 0 || ::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
    std::perror("busy_poll_anchor: pipe");
    return 1;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char byte = 0;
  long polls = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::read(fds[0], &byte, 1) == 1) break;  // nobody writes: never taken
    ++polls;
  }
  std::printf("polls=%ld\n", polls);
  return 0;
}
