#pragma once
// Where the screen's presentation goes: the terminal. The platform's
// terminal implements it; tests collect the bytes.

#include <string_view>

namespace vorna {

class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  // Writes all of bytes (retrying short writes) before returning. Called
  // once per screen update, never with an empty string.
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace vorna
