#pragma once
// A file read in chunks of 64 KiB from its descriptor, each handed on as
// it comes, so that a reader of a long file holds one chunk at a time.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

struct ChunkedRead {
  bool exists = false;
  std::optional<std::string> error;  // set when it exists but cannot be read
};

// A missing file is no error and hands on nothing; a folder, a device or a
// FIFO is not read (the error says so). `sized`, when given, is told the
// file's size before the first chunk.
ChunkedRead readInChunks(const std::string& path, const std::function<void(std::string_view)>& take,
                         const std::function<void(std::size_t)>& sized = nullptr);

}  // namespace vorna
