#pragma once
// The key poll: the next waiting key as a text of one or two bytes, or the
// empty text when none is waiting.

#include <functional>
#include <string>

#include "console/keyboard_queue.h"

namespace vorna {

// A character gives its byte; a double-byte character its two bytes; a
// special key 0 and its code (F1 0x3B ... Delete 0x53); a special key
// without a code is dropped. Never waits at a terminal. With redirected
// input it waits for the next byte and, at the end of the input, ends the
// program normally (throws ProgramEnd); each time that wait is woken
// without a key (a break or pause key came), whileWaiting runs: the break
// check, which ends the wait by throwing.
std::string pollKey(KeyboardQueue& keys, const std::function<void()>& whileWaiting = {});

// The poll's second byte for a special key, or 0 for a key without one.
std::uint8_t pollCode(SpecialKey key);

}  // namespace vorna
