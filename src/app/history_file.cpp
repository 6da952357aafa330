#include "app/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/fd_io.h"

namespace vorna {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Makes the folders above `path` that are missing, each with mode 0700.
void makeParentFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;  // open() tells the reason
  }
}

}  // namespace

void HistoryFile::appendQuiz(const std::vector<HistoryRecord>& records) noexcept {
  try {
    const auto fail = [this](const std::string& reason) {
      if (!failure_) failure_ = "vorna: the history could not be written to " + path_ + ": " + reason;
    };
    makeParentFolders(path_);
    // O_NONBLOCK: a FIFO without a reader fails at once instead of
    // holding up the quiz; it changes nothing for a regular file.
    // Read access only to look at the last byte; a file we may only
    // write to is appended to all the same.
    constexpr int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int opened = retryOnInterrupt([&] { return ::open(path_.c_str(), O_RDWR | flags, 0600); });
    if (opened < 0 && errno == EACCES)
      opened = retryOnInterrupt([&] { return ::open(path_.c_str(), O_WRONLY | flags, 0600); });
    Descriptor fd(opened);
    if (fd.get() < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    std::string bytes;
    if (st.st_size == 0) {
      bytes = historyHeaderLine();
    } else {
      char last = '\n';
      if (::pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n') bytes = "\n";
    }
    bytes += historyLines(records);
    if (!writeAll(fd.get(), bytes)) return fail(std::strerror(errno));
  } catch (...) {
    // Only memory can run out here; the quiz goes on without its record.
  }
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
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno != ENOENT) result.error = std::strerror(errno);
    return result;
  }
  result.exists = true;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return result;
  }
  result.text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = retryOnInterrupt([&] { return ::read(fd.get(), buffer, sizeof buffer); });
    if (n < 0) {
      result.error = std::strerror(errno);
      return result;
    }
    if (n == 0) return result;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace vorna
