#include "app/history_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system/fd_io.h"

namespace vorna {

namespace {

std::string reasonOf(int error) { return std::strerror(error); }

// A reason the history cannot be written that is not what it is (a
// missing permission, a read-only file system): with `make` it is the
// refusal; without, nothing more is looked at, and the quiz's end tells.
void cannot(OpenedHistory& out, bool make, std::string reason) {
  if (make)
    out.refusal = std::move(reason);
  else
    out.missing = true;
}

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
// `make`, missing folders are made (mode 0700). O_PATH: a folder we may
// pass through but not list is opened all the same.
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
  Descriptor at(retryOnInterrupt([&] { return ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (at.get() < 0) return cannot(out, make, notMade ? *notMade : base + ": " + reasonOf(errno));
  std::string path = base;
  for (const std::string& name : below) {
    path += (path.back() == '/' ? "" : "/") + name;
    if (make && ::mkdirat(at.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
      out.refusal = "the folder " + path + " could not be made: " + reasonOf(errno);
      return;
    }
    Descriptor next(retryOnInterrupt(
        [&] { return ::openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (next.get() < 0) {
      // With O_DIRECTORY a link is refused as ENOTDIR: told apart here.
      struct stat st {};
      if (errno == ENOTDIR && ::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        errno = ELOOP;
      if (errno == ELOOP)
        out.refusal = path + " is a symbolic link (no folder of the history below " + base + " may be one)";
      else
        cannot(out, make, errno == ENOTDIR ? path + " is not a folder" : path + ": " + reasonOf(errno));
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

}  // namespace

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
  } else if (errno != ENOENT || !make) {
    cannot(out, make, reasonOf(errno));
    return out;
  }
  // O_NONBLOCK: a FIFO put in its place meanwhile does not hold up the
  // quiz. Read access only to look at the header and the last byte; a file
  // we may only write to is appended to all the same. Without `make` it
  // is only looked at (and its mode set).
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | (make ? O_CREAT | O_APPEND : 0);
  const auto openAs = [&](int access) {
    return retryOnInterrupt([&] { return ::openat(out.folder.get(), out.name.c_str(), access | flags, 0600); });
  };
  int opened = openAs(make ? O_RDWR : O_RDONLY);
  if (opened < 0 && errno == EACCES && make) opened = openAs(O_WRONLY);
  out.file = Descriptor(opened);
  if (out.file.get() < 0) {
    if (errno == ELOOP)
      out.refusal = "it is a symbolic link (the history is never written through one)";
    else if (errno == EISDIR)
      out.refusal = "it is a folder";
    else
      cannot(out, make, reasonOf(errno));
    return out;
  }
  if (::fstat(out.file.get(), &out.st) != 0) {
    cannot(out, make, reasonOf(errno));
    return out;
  }
  out.refusal = refusalOf(out.st);
  if (!out.refusal.empty()) return out;
  if ((out.st.st_mode & 077) != 0 && ::fchmod(out.file.get(), 0600) != 0)
    out.notice =
        "others may read it (mode " + octal(out.st.st_mode) + ") and it could not be made private: " + reasonOf(errno);
  return out;
}

}  // namespace vorna
