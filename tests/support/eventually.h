#pragma once
// Waiting for a condition that another thread makes true: a poll every
// millisecond with a generous limit, which only a hang ever reaches.

#include <chrono>
#include <thread>

namespace vorna::test {

// Generous: the conditions tests wait for are met within milliseconds on
// any machine.
inline constexpr std::chrono::seconds patience{10};

// True once condition() is; false when patience ran out first.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = patience) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vorna::test
