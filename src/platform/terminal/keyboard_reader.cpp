/*
 * One thread polls the keyboard descriptor together with a wake pipe and turns the bytes it reads
 * into events. The queue's redirected state picks one of two loops at the start; both wait through
 * waitFor(), and the terminal loop also gives it the decoder's deadline. A failed wait, a read
 * error or end of file leaves the loop and marks the end of input, while a stop returns without
 * doing so. stop() closes the queue, then wakes and joins the thread, so the destructor can close
 * the pipe after it.
 */
#include "platform/terminal/keyboard_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "console/key_decoder.h"
#include "console/redirected_key_decoder.h"
#include "platform/system/fd_io.h"

namespace vorna {

static_assert(std::is_same_v<KeyDecoder::Clock, SteadyTime::Clock>,
              "the decoder's time points come from the time port");

KeyboardReader::KeyboardReader(int fd, KeyboardQueue& queue, BreakKeys& breakKeys, KeyboardSetup setup,
                               SteadyTime& time)
    : fd_(fd), queue_(queue), breakKeys_(breakKeys), setup_(std::move(setup)), time_(time) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "keyboard reader: pipe2");
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  thread_ = std::thread([this] { run(); });
}

KeyboardReader::~KeyboardReader() {
  stop();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void KeyboardReader::stop() {
  if (!thread_.joinable()) return;
  // A reader waiting for room in the queue stops waiting.
  queue_.close();
  // The byte is never read back, so the pipe stays readable: a stop sent while the reader is busy
  // is still seen at its next wait.
  writeAll(wakeWrite_, std::string_view("\1", 1));
  thread_.join();
}

KeyboardReader::Wait KeyboardReader::waitFor(std::optional<KeyDecoder::TimePoint> due) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  std::optional<SteadyTime::Clock::duration> limit;
  // A deadline already past gives a limit of zero, not a negative one: poll then only looks and
  // returns.
  if (due) limit = std::max(*due - time_.now(), SteadyTime::Clock::duration::zero());
  const int r = time_.pollFor(fds, limit);
  if (r < 0) return errno == EINTR ? Wait::interrupted : Wait::failed;
  // Tested before the keyboard's descriptor, so a stop wins even when input keeps arriving.
  if (fds[1].revents != 0) return Wait::stopped;
  if (r == 0) return Wait::timedOut;
  return Wait::readable;  // data, a hang-up or an error: read() tells which
}

void KeyboardReader::run() {
  if (queue_.redirected()) {
    runRedirected();
  } else {
    runTerminal();
  }
}

void KeyboardReader::runTerminal() {
  KeyDecoder decoder(setup_.keyStrings, setup_.encoding, setup_.suspendByte);
  auto dispatch = [this](const std::vector<DecodedKey>& items) {
    for (const DecodedKey& item : items) {
      if (const auto* key = std::get_if<KeyEvent>(&item)) {
        queue_.push(*key);
      } else if (const auto* breakKey = std::get_if<BreakKey>(&item)) {
        breakKeys_.post(*breakKey);
      } else if (setup_.suspend) {
        setup_.suspend();
      }
    }
  };
  // Goes through the same decoder before the first read, so these keys come ahead of newer ones
  // and a sequence split between the two can still be joined.
  if (!setup_.typedAhead.empty()) dispatch(decoder.feed(setup_.typedAhead, time_.now()));
  char buffer[4096];
  for (;;) {
    // The deadline is asked for on each pass, so after an interruption the wait covers only the
    // time left.
    const Wait wait = waitFor(decoder.deadline());
    if (wait == Wait::stopped) return;
    if (wait == Wait::failed) break;
    if (wait == Wait::interrupted) continue;
    if (wait == Wait::timedOut) {
      dispatch(decoder.timeout(time_.now()));
      continue;
    }
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0) {
      // Nothing to read after all, or a signal came: neither ends the input.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      break;
    }
    if (n == 0) break;
    dispatch(decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), time_.now()));
  }
  // The terminal is gone: a pending Escape is the Escape key, and no keys follow.
  dispatch(decoder.timeout(KeyDecoder::TimePoint::max() - KeyDecoder::escapeTimeout));
  queue_.endOfInput();
}

void KeyboardReader::runRedirected() {
  RedirectedKeyDecoder decoder;
  char buffer[4096];
  for (;;) {
    const Wait wait = waitFor(std::nullopt);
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
