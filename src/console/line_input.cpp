/*
 * Asks for a line until its items fit the targets. The kinds are derived from the targets, the
 * line comes from a LineEditor, and readItems turns it into one value per kind. A line that does
 * not fit, or whose reading raises a RuntimeError, leads to a request to re-enter and the prompt
 * again.
 */
#include "console/line_input.h"

#include <utility>
#include <vector>

#include "console/input_items.h"
#include "console/line_editor.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace vorna {
namespace {

ItemKind kindOf(const InputTarget& target) {
  return std::holds_alternative<std::string*>(target) ? ItemKind::text : ItemKind::number;
}

// The value must hold the alternative that kindOf gave for this target; with any other, std::get
// throws.
void store(const InputTarget& target, ItemValue value) {
  if (auto* text = std::get_if<std::string*>(&target)) {
    **text = std::move(std::get<std::string>(value));
  } else {
    *std::get<Single*>(target) = std::get<Single>(value);
  }
}

}  // namespace

LineInput::LineInput(TextScreen& screen, KeyboardQueue& keys, std::function<void()> lineCheck)
    : screen_(screen), keys_(keys), lineCheck_(std::move(lineCheck)) {}

void LineInput::promptedInput(std::string_view prompt, InputOptions options, std::span<const InputTarget> targets) {
  static const std::string askAgain = sjis("再入力してください");
  std::vector<ItemKind> kinds;
  kinds.reserve(targets.size());
  for (const InputTarget& t : targets) kinds.push_back(kindOf(t));

  LineEditor editor(screen_, keys_, lineCheck_);
  for (;;) {
    for (char b : prompt) screen_.putChar(static_cast<std::uint8_t>(b));
    if (!options.noQuestionMark) {
      screen_.putChar('?');
      screen_.putChar(' ');
    }
    std::optional<std::string> line = editor.editLine();
    // Raised outside the try block below, so the end of the input leaves the loop instead of
    // asking again.
    if (!line) raiseError(errorNumber::endOfFile);
    if (!options.stayOnRow) screen_.newLine();

    try {
      std::optional<std::vector<ItemValue>> values = readItems(*line, kinds);
      if (values) {
        // All items have been read by now, so a bad last item cannot leave the earlier targets
        // changed.
        for (std::size_t i = 0; i < targets.size(); ++i) store(targets[i], std::move((*values)[i]));
        return;
      }
    } catch (const RuntimeError& e) {
      screen_.newLine();
      screen_.printText(errorMessage(e.errorCode()), false);
    }
    screen_.newLine();
    screen_.printText(askAgain, false);
    screen_.newLine();
  }
}

void LineInput::inputText(std::string_view prompt, std::string& target) {
  const InputTarget targets[] = {&target};
  promptedInput(prompt, {}, targets);
}

void LineInput::inputNumber(std::string_view prompt, Single& target) {
  const InputTarget targets[] = {&target};
  promptedInput(prompt, {}, targets);
}

}  // namespace vorna
