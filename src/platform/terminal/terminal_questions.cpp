/*
 * Sends the questions to the screen, then gathers keyboard input in one buffer, from which the
 * parser takes answers after each read.
 */
#include "platform/terminal/terminal_questions.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vorna {

TerminalAnswers askTerminal(Terminal& terminal, std::string& typedAhead, std::chrono::milliseconds wait,
                            SteadyTime& time) {
  TerminalAnswers answers;
  const int fd = terminal.keyboardFd();
  if (fd < 0 || !terminal.rawMode() || terminal.modeFd() != fd || !terminal.hasScreen()) return answers;
  terminal.write(terminalQuestions);
  const SteadyTime::Clock::time_point deadline = time.now() + wait;
  std::string received;
  char buffer[512];
  while (!answers.complete) {
    // Recomputed each round, so interruptions and stray keys cannot extend the wait: with 200 ms
    // allowed and input at 150, the next poll gets at most 50.
    const SteadyTime::Clock::duration left = deadline - time.now();
    if (left <= SteadyTime::Clock::duration::zero()) break;
    pollfd p{fd, POLLIN, 0};
    const int r = time.pollFor({&p, 1}, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // the keyboard reader finds the end again
    received.append(buffer, static_cast<std::size_t>(n));
    takeTerminalAnswers(received, answers);
  }
  // Runs after a timeout or failed read too, so keys typed meanwhile are not lost.
  typedAhead += received;
  return answers;
}

}  // namespace vorna
