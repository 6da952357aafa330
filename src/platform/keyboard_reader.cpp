/*
 * Reads the keyboard descriptor on its own thread and hands keys to the queue and break keys to
 * their own receiver. The thread runs one of two loops, chosen by whether the queue is redirected;
 * both poll the input together with a wake pipe. When input ends or fails, the loop tells the
 * queue so; a stop ends it without that. The terminal loop also wakes at the decoder's deadline,
 * so that bytes held back are settled without further input.
 */
#include "platform/keyboard_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

#include "console/key_decoder.h"
#include "console/redirected_key_decoder.h"
#include "platform/fd_io.h"

namespace vorna {
namespace {

enum class Wait { readable, timedOut, interrupted, stopped, failed };

// Waits for fd or the wake pipe; timeoutMs < 0 waits without a limit.
Wait waitFor(int fd, int wakeFd, int timeoutMs) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int r = ::poll(fds, 2, timeoutMs);
  if (r < 0) return errno == EINTR ? Wait::interrupted : Wait::failed;
  // Looked at before the input, so that steady typing cannot hold off a stop.
  if (fds[1].revents != 0) return Wait::stopped;
  if (r == 0) return Wait::timedOut;
  return Wait::readable;  // data, a hang-up or an error: read() tells which
}

// The time until a decoder deadline, rounded up to whole milliseconds so
// that the decoder finds it passed when the poll returns.
int millisecondsUntil(KeyDecoder::TimePoint due) {
  auto left = due - KeyDecoder::Clock::now();
  if (left <= KeyDecoder::Clock::duration::zero()) return 0;
  // 0.3 ms left gives 1; cut down to 0, the poll would return before the deadline.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

KeyboardReader::KeyboardReader(int fd, KeyboardQueue& queue, BreakKeys& breakKeys, KeyboardSetup setup)
    : fd_(fd), queue_(queue), breakKeys_(breakKeys), setup_(std::move(setup)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "keyboard reader: pipe2");
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  // Last, since the new thread polls the pipe and uses the other members at once.
  thread_ = std::thread([this] { run(); });
}

KeyboardReader::~KeyboardReader() {
  // Joined first: the thread polls the pipe until it ends.
  stop();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void KeyboardReader::stop() {
  if (!thread_.joinable()) return;
  // A reader waiting for room in the queue stops waiting.
  queue_.close();
  // Nobody reads this byte, so the pipe stays readable and a reader busy with keys still sees the
  // stop at its next poll.
  writeAll(wakeWrite_, std::string_view("\1", 1));
  thread_.join();
}

void KeyboardReader::run() {
  if (queue_.redirected()) {
    runRedirected();
  } else {
    runTerminal();
  }
}

void KeyboardReader::runTerminal() {
  KeyDecoder decoder(setup_.keyStrings, setup_.encoding);
  auto dispatch = [this](const std::vector<DecodedKey>& items) {
    for (const DecodedKey& item : items) {
      if (const auto* key = std::get_if<KeyEvent>(&item)) {
        queue_.push(*key);
      } else {
        breakKeys_.post(std::get<BreakKey>(item));
      }
    }
  };
  // These bytes go through the same decoder before the first read, so keys keep their order and a
  // sequence may continue in later input.
  if (!setup_.typedAhead.empty()) dispatch(decoder.feed(setup_.typedAhead, KeyDecoder::Clock::now()));
  char buffer[4096];
  for (;;) {
    std::optional<KeyDecoder::TimePoint> due = decoder.deadline();
    Wait wait = waitFor(fd_, wakeRead_, due ? millisecondsUntil(*due) : -1);
    // stop() has closed the queue by now, so no end of input is reported.
    if (wait == Wait::stopped) return;
    if (wait == Wait::failed) break;
    if (wait == Wait::interrupted) continue;
    if (wait == Wait::timedOut) {
      dispatch(decoder.timeout(KeyDecoder::Clock::now()));
      continue;
    }
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      break;
    }
    if (n == 0) break;
    dispatch(decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), KeyDecoder::Clock::now()));
  }
  // The terminal is gone: a pending Escape is the Escape key, and no keys follow.
  dispatch(decoder.timeout(KeyDecoder::TimePoint::max() - KeyDecoder::escapeTimeout));
  queue_.endOfInput();
}

void KeyboardReader::runRedirected() {
  RedirectedKeyDecoder decoder;
  char buffer[4096];
  for (;;) {
    Wait wait = waitFor(fd_, wakeRead_, -1);
    if (wait == Wait::stopped) return;
    if (wait == Wait::failed) break;
    if (wait == Wait::interrupted || wait == Wait::timedOut) continue;
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      break;
    }
    if (n == 0) break;
    for (const KeyEvent& key : decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) queue_.push(key);
  }
  decoder.finish();
  queue_.endOfInput();
}

}  // namespace vorna
