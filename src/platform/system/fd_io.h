#pragma once
// The retry rules of the program's system calls on file descriptors, in
// one place: a call a signal interrupts (EINTR) is made again, and a write
// goes on after a short count until every byte is out.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace vorna {

// Calls call() again while it fails with EINTR; returns its last result.
// For calls that report failure as -1 with errno.
template <class Call>
auto retryOnInterrupt(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Writes all of bytes; false when a write fails for another reason than
// EINTR (errno tells why) or writes nothing.
bool writeAll(int fd, std::string_view bytes);

// The same with pwrite, size bytes from offset on; the file offset does
// not move.
bool writeAllAt(int fd, const void* data, std::size_t size, off_t offset);
// As writeAllAt, but returns how many bytes went out: size, or fewer when
// a write failed (errno tells why) or wrote nothing.
std::size_t writeAt(int fd, const void* data, std::size_t size, off_t offset);

}  // namespace vorna
