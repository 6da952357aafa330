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

#include "platform/fd_io.h"

namespace vorna {

namespace {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

std::string reasonOf(int error) { return std::strerror(error); }

// The history opened, or why not.
struct OpenedHistory {
  Descriptor folder;  // the folder that holds it
  std::string name;   // its name in that folder
  Descriptor file;
  struct stat st {};
  std::string refusal;   // set when it cannot be used
  bool missing = false;  // when nothing is made: it (or a folder) does not exist yet
};

// Makes `folder` and the folders above it that are missing, each with
// mode 0700; the first reason one could not be made, when one could not.
std::optional<std::string> makeFolders(const std::string& folder) {
  std::optional<std::string> failure;
  const std::string path = folder + "/";
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST && !failure)
      failure = "the folder " + prefix + " could not be made: " + reasonOf(errno);
  }
  return failure;
}

// The folders of `folder` from `base` on: "/s/a/b" from "/s" is a, b.
std::vector<std::string> foldersBelow(const std::string& folder, const std::string& base) {
  std::vector<std::string> names;
  std::size_t at = base.size();
  while (at < folder.size()) {
    const std::size_t slash = folder.find('/', at);
    const std::string name = folder.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (!name.empty() && name != ".") names.push_back(name);
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return names;
}

// Opens the folder that holds the history: through whatever links the
// path has down to the user's state folder (the user's own choice), and
// from there one folder at a time, none of them a symbolic link. With
// `make`, missing folders are made (mode 0700).
void openFolder(const std::string& folder, const std::optional<std::string>& stateFolder, bool make,
                OpenedHistory& out) {
  std::string base = folder;
  std::vector<std::string> below;
  if (stateFolder && !stateFolder->empty()) {
    std::string state = *stateFolder;
    while (state.size() > 1 && state.back() == '/') state.pop_back();
    const std::string prefix = state == "/" ? state : state + "/";
    if (folder == state || folder.compare(0, prefix.size(), prefix) == 0) {
      below = foldersBelow(folder, prefix);
      base = state;
    }
  }
  std::optional<std::string> notMade;
  if (make) notMade = makeFolders(base);
  Descriptor at(retryOnInterrupt([&] { return ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (at.get() < 0) {
    if (!make && errno == ENOENT)
      out.missing = true;
    else
      out.refusal = notMade ? *notMade : base + ": " + reasonOf(errno);
    return;
  }
  std::string path = base;
  for (const std::string& name : below) {
    path += (path.back() == '/' ? "" : "/") + name;
    if (make && ::mkdirat(at.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
      out.refusal = "the folder " + path + " could not be made: " + reasonOf(errno);
      return;
    }
    Descriptor next(retryOnInterrupt(
        [&] { return ::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (next.get() < 0) {
      // With O_DIRECTORY a link is refused as ENOTDIR: told apart here.
      struct stat st {};
      if (errno == ENOTDIR && ::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        errno = ELOOP;
      if (errno == ELOOP)
        out.refusal = path + " is a symbolic link (no folder of the history below " + base + " may be one)";
      else if (errno == ENOENT && !make)
        out.missing = true;
      else if (errno == ENOTDIR)
        out.refusal = path + " is not a folder";
      else
        out.refusal = path + ": " + reasonOf(errno);
      return;
    }
    at = std::move(next);
  }
  out.folder = std::move(at);
}

// Why a file of this kind and owner cannot be the history; empty when it can.
std::string refusalOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link (the history is never written through one)";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a regular file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != ::geteuid())
    return "it belongs to another user (uid " + std::to_string(st.st_uid) + "), not to this one (uid " +
           std::to_string(::geteuid()) + ")";
  return {};
}

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// Opens the history for appending (with `make`, creating it and its
// folders) and checks what it is; a history that others may read or
// write is brought to mode 0600.
OpenedHistory openHistory(const std::string& path, const std::optional<std::string>& stateFolder, bool make) {
  OpenedHistory out;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  out.name = slash == std::string::npos ? path : path.substr(slash + 1);
  openFolder(folder, stateFolder, make, out);
  if (out.folder.get() < 0) return out;
  // Looked at before it is opened: a FIFO or a device is never opened.
  if (::fstatat(out.folder.get(), out.name.c_str(), &out.st, AT_SYMLINK_NOFOLLOW) == 0) {
    out.refusal = refusalOf(out.st);
    if (!out.refusal.empty()) return out;
  } else if (errno != ENOENT) {
    out.refusal = reasonOf(errno);
    return out;
  } else if (!make) {
    out.missing = true;
    return out;
  }
  // O_NONBLOCK: a FIFO put in its place meanwhile does not hold up the
  // quiz. Read access only to look at the header and the last byte; a file
  // we may only write to is appended to all the same.
  const int flags = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | (make ? O_CREAT : 0);
  const auto openAs = [&](int access) {
    return retryOnInterrupt([&] { return ::openat(out.folder.get(), out.name.c_str(), access | flags, 0600); });
  };
  int opened = openAs(O_RDWR);
  if (opened < 0 && errno == EACCES) opened = openAs(O_WRONLY);
  out.file = Descriptor(opened);
  if (out.file.get() < 0) {
    if (errno == ELOOP)
      out.refusal = "it is a symbolic link (the history is never written through one)";
    else if (errno == EISDIR)
      out.refusal = "it is a folder";
    else if (errno == ENOENT && !make)
      out.missing = true;
    else
      out.refusal = reasonOf(errno);
    return out;
  }
  if (::fstat(out.file.get(), &out.st) != 0) {
    out.refusal = reasonOf(errno);
    return out;
  }
  out.refusal = refusalOf(out.st);
  if (!out.refusal.empty()) return out;
  if ((out.st.st_mode & 077) != 0 && ::fchmod(out.file.get(), 0600) != 0)
    out.refusal =
        "others may read it (mode " + octal(out.st.st_mode) + ") and it could not be made private: " + reasonOf(errno);
  return out;
}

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

}  // namespace

std::string HistoryFile::checkBeforeQuiz() const {
  const OpenedHistory opened = openHistory(path_, stateFolder_, false);
  if (opened.refusal.empty()) return {};
  return "vorna: VORNA_HISTORY: the history " + path_ + " cannot be used: " + opened.refusal;
}

void HistoryFile::appendQuiz(const std::vector<HistoryRecord>& records) noexcept {
  try {
    const auto fail = [this](const std::string& reason) {
      if (!failure_)
        failure_ = "vorna: the history could not be written to " + path_ + ": " + reason +
                   "; this quiz's records were not kept";
    };
    OpenedHistory opened = openHistory(path_, stateFolder_, true);
    if (!opened.refusal.empty()) return fail(opened.refusal);
    const int fd = opened.file.get();
    // The size once the lock is held: where this quiz starts.
    lockForAppend(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(reasonOf(errno));
    std::string bytes;
    if (st.st_size == 0) {
      bytes = historyHeaderLine();
    } else {
      // A file whose header cannot be read back would hide the quiz from
      // every report: it goes to a file of its own beside it.
      const std::optional<std::string> start = startOf(fd, st.st_size);
      if (start) {
        if (auto fault = historyHeaderFault(*start, static_cast<off_t>(start->size()) == st.st_size))
          return writeBeside(opened.folder.get(), opened.name, records, *fault);
      }
      char last = '\n';
      if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') bytes = "\n";
    }
    bytes += historyLines(records);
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
    if (written > 0 && !takenBack) return fail(reasonOf(error) + " (and the part written could not be taken back)");
    fail(reasonOf(error));
  } catch (...) {
    // Only memory can run out here; the quiz goes on without its record.
  }
}

void HistoryFile::writeBeside(int folder, const std::string& name, const std::vector<HistoryRecord>& records,
                              const std::string& fault) {
  const std::string stamp = stampOf(records);
  const std::string told =
      "vorna: the history " + path_ + " was not appended to, as its header cannot be read (" + fault + "): ";
  for (int n = 1; n <= 100; ++n) {
    const std::string suffix = "." + stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".tsv";
    const std::string beside = name + suffix;
    Descriptor fd(retryOnInterrupt([&] {
      return ::openat(folder, beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    }));
    if (fd.get() < 0 && errno == EEXIST) continue;
    if (fd.get() < 0) break;
    if (writeAll(fd.get(), historyHeaderLine() + historyLines(records))) {
      if (!failure_) failure_ = told + "this quiz's records were written to " + path_ + suffix + " instead";
      return;
    }
    const int error = errno;
    ::unlinkat(folder, beside.c_str(), 0);
    if (!failure_)
      failure_ = told + "this quiz's records were not kept either in " + path_ + suffix + ": " + reasonOf(error);
    return;
  }
  if (!failure_)
    failure_ = told + "this quiz's records were not kept: no file could be made beside it: " + reasonOf(errno);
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
