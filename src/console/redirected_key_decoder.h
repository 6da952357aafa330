#pragma once
// Turns the bytes of redirected standard input (a file or a pipe) into key
// events. Nothing is decoded but Shift-JIS: every byte is a character
// event, except that a lead byte and the byte after it make one doubleByte
// event. Control bytes stay as they are (3 is an ordinary character here).

#include <optional>
#include <string_view>
#include <vector>

#include "console/key_event.h"

namespace vorna {

class RedirectedKeyDecoder {
 public:
  // A lead byte at the end of `bytes` waits for the next feed.
  std::vector<KeyEvent> feed(std::string_view bytes);

  // The end of the input: a lead byte still waiting is dropped.
  void finish() { lead_.reset(); }

 private:
  std::optional<std::uint8_t> lead_;
};

}  // namespace vorna
