#include "app/history_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "app/chunked_file.h"
#include "app/history_opening.h"
#include "platform/system/fd_io.h"

namespace vorna {

namespace {

std::string reasonOf(int error) { return std::strerror(error); }

// An exclusive lock on the file, waited for up to two seconds: another
// appender holds it only for its one write. false when it was not had (or
// the file system has no locks); the append goes on without it.
bool lockForAppend(int fd) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

// Up to the first 64 KiB of the file: the header is in them.
std::optional<std::string> startOf(int fd, off_t size) {
  std::string text(static_cast<std::size_t>(size < (1 << 16) ? size : (1 << 16)), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n =
        retryOnInterrupt([&] { return ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done)); });
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

// "20260301-100000" from the quiz's date and time.
std::string stampOf(const std::vector<HistoryRecord>& records) {
  std::string stamp;
  if (!records.empty()) {
    for (char c : records.front().date + "-" + records.front().time)
      if (c != ':' && !(c == '-' && stamp.size() < 8)) stamp += c;
  }
  if (stamp.size() != 15) {
    const LocalDateTime now = localDateTimeNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    stamp = text;
  }
  return stamp;
}

// What the records of one append are called in the messages about them:
// a quiz's records, a training session's or a pitch test's trials.
std::string whatWasWritten(const std::vector<HistoryRecord>& records) {
  const std::string_view mode = records.empty() ? quizMode : std::string_view(records.front().mode);
  if (mode == trainMode) return "this training session's trials";
  if (mode == testMode) return "this pitch test's trials";
  return "this quiz's records";
}

}  // namespace

std::string HistoryFile::checkBeforeQuiz() {
  const OpenedHistory opened = openHistory(path_, stateFolder_, false);
  if (!opened.notice.empty() && !notice_) notice_ = "vorna: the history " + path_ + ": " + opened.notice;
  if (opened.refusal.empty()) return {};
  return "vorna: VORNA_HISTORY: the history " + path_ + " cannot be used: " + opened.refusal;
}

void HistoryFile::appendQuiz(const std::vector<HistoryRecord>& records) noexcept {
  try {
    const auto fail = [this, &records](const std::string& reason) {
      if (!failure_)
        failure_ = "vorna: the history could not be written to " + path_ + ": " + reason + "; " +
                   whatWasWritten(records) + " were not kept";
    };
    OpenedHistory opened = openHistory(path_, stateFolder_, true);
    if (!opened.refusal.empty()) return fail(opened.refusal);
    if (!opened.notice.empty() && !notice_) notice_ = "vorna: the history " + path_ + ": " + opened.notice;
    const int fd = opened.file.get();
    // The size once the lock is held: where this quiz starts.
    lockForAppend(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(reasonOf(errno));
    std::string bytes;
    std::optional<std::string> lines;
    if (st.st_size == 0) {
      bytes = historyHeaderLine();
      lines = historyLines(records);
    } else {
      // A file whose header cannot be read back would hide the quiz from
      // every report: it goes to a file of its own beside it.
      // A file that may only be written to (its header unseen) is
      // appended to in this writer's columns.
      const std::optional<std::string> start = startOf(fd, st.st_size);
      lines = historyLines(records);
      if (start) {
        if (auto fault = historyHeaderFault(*start, static_cast<off_t>(start->size()) == st.st_size))
          return writeBeside(opened.folder.get(), opened.name, records,
                             "as its header cannot be read (" + *fault + ")");
        // In the file's own columns; training records need its mode
        // column, or they would read as a quiz's, and the records of a
        // quiz cut short its unfinished column, or they would read as a
        // completed quiz's: without it they go beside it.
        if (const auto lacked = lackedColumn(historyHeaderOf(*start), records))
          return writeBeside(opened.folder.get(), opened.name, records,
                             std::string("as it was made before ") +
                                 (*lacked == "mode" ? "training was" : "quizzes cut short were") +
                                 " recorded (its header has no " + std::string(*lacked) + " column)");
        lines = historyLinesIn(historyHeaderOf(*start), records);
      }
      char last = '\n';
      if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') bytes = "\n";
    }
    bytes += *lines;
    std::size_t written = 0;
    while (written < bytes.size()) {
      errno = 0;
      const ssize_t n = retryOnInterrupt([&] { return ::write(fd, bytes.data() + written, bytes.size() - written); });
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    if (written == bytes.size()) return;
    const int error = errno != 0 ? errno : EIO;
    // What went out is taken back, as long as the file still ends with it
    // (always so among appenders that hold the lock).
    struct stat after {};
    bool takenBack = false;
    if (::fstat(fd, &after) == 0 && after.st_size == st.st_size + static_cast<off_t>(written))
      takenBack = ::ftruncate(fd, st.st_size) == 0;
    if (written > 0 && !takenBack)
      return fail(reasonOf(error) + " (and what was written of it stays: it could not be cut off)");
    fail(reasonOf(error));
  } catch (...) {
    // Only memory can run out here; the quiz goes on without its record.
  }
}

void HistoryFile::writeBeside(int folder, const std::string& name, const std::vector<HistoryRecord>& records,
                              const std::string& why) {
  const std::string stamp = stampOf(records);
  const std::string told = "vorna: the history " + path_ + " was not appended to, " + why + ": ";
  const std::string what = whatWasWritten(records);
  for (int n = 1; n <= 100; ++n) {
    const std::string suffix = "." + stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".tsv";
    const std::string beside = name + suffix;
    Descriptor fd(retryOnInterrupt([&] {
      return ::openat(folder, beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    }));
    if (fd.get() < 0 && errno == EEXIST) continue;
    if (fd.get() < 0) break;
    if (writeAll(fd.get(), historyHeaderLine() + historyLines(records))) {
      if (!failure_) failure_ = told + what + " were written to " + path_ + suffix + " instead";
      return;
    }
    const int error = errno;
    ::unlinkat(folder, beside.c_str(), 0);
    if (!failure_)
      failure_ = told + "nor could " + what + " be written to " + path_ + suffix + ": " + reasonOf(error) +
                 "; they were not kept";
    return;
  }
  if (!failure_) failure_ = told + what + " were not kept: no file could be made beside it: " + reasonOf(errno);
}

LocalDateTime localDateTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return localDateTimeAt(now.tv_sec);
}

LocalDateTime localDateTimeAt(std::time_t moment) {
  tm local{};
  if (::localtime_r(&moment, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec > 59 ? 59 : local.tm_sec};
}

FileText readWholeFile(const std::string& path) {
  FileText result;
  const ChunkedRead read = readInChunks(
      path, [&result](std::string_view chunk) { result.text.append(chunk); },
      [&result](std::size_t size) { result.text.reserve(size); });
  result.exists = read.exists;
  result.error = read.error;
  return result;
}

}  // namespace vorna
