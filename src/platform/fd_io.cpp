/*
 * Repeats short writes until all bytes are out; false can come after part of them went.
 */
#include "platform/fd_io.h"

#include <unistd.h>

namespace vorna {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool writeAllAt(int fd, const void* data, std::size_t size, off_t offset) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = retryOnInterrupt([&] { return ::pwrite(fd, p, size, offset); });
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    // pwrite does not move the descriptor's own position, so the place for the rest is kept here.
    offset += n;
  }
  return true;
}

}  // namespace vorna
