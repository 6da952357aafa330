/*
 * Loops over short writes until the bytes are out or a write makes no progress.
 */
#include "platform/system/fd_io.h"

#include <unistd.h>

namespace vorna {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    // Zero ends the loop as well, since repeating such a write might never finish.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::size_t writeAt(int fd, const void* data, std::size_t size, off_t offset) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = retryOnInterrupt([&] { return ::pwrite(fd, p + done, size - done, offset); });
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    // Moves with done: after 3 of 10 bytes at offset 100, the next pwrite puts 7 at 103.
    offset += n;
  }
  return done;
}

bool writeAllAt(int fd, const void* data, std::size_t size, off_t offset) {
  return writeAt(fd, data, size, offset) == size;
}

}  // namespace vorna
