#pragma once
// Prompted line input: the prompt, the edited line, its items and the
// re-entry when they do not fit the targets.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "console/keyboard_queue.h"
#include "console/text_screen.h"
#include "runtime/single.h"

namespace vorna {

// A target of a line input: a text or a single-precision number.
using InputTarget = std::variant<std::string*, Single*>;

struct InputOptions {
  bool noQuestionMark = false;  // the prompt is not followed by "? "
  bool stayOnRow = false;       // no new line after Enter
};

class LineInput {
 public:
  // lineCheck: the break and pause check, run each time no key is waiting
  // (it throws ProgramBreak on a break).
  LineInput(TextScreen& screen, KeyboardQueue& keys, std::function<void()> lineCheck);

  // Returns once every target holds its new value; targets change only
  // when the whole line is accepted. At the end of redirected input raises
  // error 62.
  void promptedInput(std::string_view prompt, InputOptions options, std::span<const InputTarget> targets);

  // The quiz's two forms: one text target, one number target.
  void inputText(std::string_view prompt, std::string& target);
  void inputNumber(std::string_view prompt, Single& target);

 private:
  TextScreen& screen_;
  KeyboardQueue& keys_;
  std::function<void()> lineCheck_;
};

}  // namespace vorna
