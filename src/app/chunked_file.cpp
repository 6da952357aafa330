/*
 * Reads a regular file front to back through one reused 64 KiB buffer and hands each read's bytes
 * to the caller's function, with failures returned in the result rather than thrown.
 */
#include "app/chunked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "app/history_opening.h"
#include "platform/system/fd_io.h"

namespace vorna {

ChunkedRead readInChunks(const std::string& path, const std::function<void(std::string_view)>& take,
                         const std::function<void(std::size_t)>& sized) {
  ChunkedRead result;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the type check
  // below then turns it down.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    // Here exists stays false even when error is set, as with a folder that may not be searched.
    if (errno != ENOENT) result.error = std::strerror(errno);
    return result;
  }
  result.exists = true;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return result;
  }
  if (sized) sized(static_cast<std::size_t>(st.st_size));
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = retryOnInterrupt([&] { return ::read(fd.get(), buffer.data(), buffer.size()); });
    if (n < 0) {
      result.error = std::strerror(errno);
      return result;
    }
    if (n == 0) return result;
    // The view points into the buffer that the next read overwrites, so take must copy what it
    // keeps.
    take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace vorna
