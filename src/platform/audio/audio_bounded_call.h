#pragma once
// A call into a sound device that may never return: a sound server that has
// stopped answering holds some ALSA calls (opening, preparing, starting,
// draining a stream) for good. The call runs on a thread of its own and the
// caller waits for it at most a limit.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/system/steady_time.h"

namespace vorna {

// Runs call on a thread of its own and waits for it at most limit on time.
// True when it returned within the limit (or just after it, before the
// caller looked for the last time). Otherwise the call goes on alone, and
// when it returns, late runs on its thread instead; from then on the caller
// has no part in it. No thread to run it on counts as no answer, and then
// neither runs.
bool runWithin(SteadyTime& time, std::chrono::milliseconds limit, std::function<void()> call,
               std::function<void()> late);

// The call's result, or nullopt when it has not returned within limit. A
// call that did not return goes on alone, and its result goes to late when
// it ends (for instance to close what it opened; without late it is
// dropped): whatever the call touches must stay valid, and nothing else may
// touch it again (the device handle is abandoned).
template <class Call, class Result = std::invoke_result_t<Call&>>
std::optional<Result> callWithin(SteadyTime& time, std::chrono::milliseconds limit, Call call,
                                 std::type_identity_t<std::function<void(Result&)>> late = {}) {
  auto result = std::make_shared<std::optional<Result>>();
  const bool answered = runWithin(
      time, limit, [result, call = std::move(call)]() mutable { result->emplace(call()); },
      [result, late = std::move(late)] {
        if (late) late(**result);
      });
  if (!answered) return std::nullopt;
  return std::move(*result);
}

// The same on the system's own time, for calls that return an int.
std::optional<int> callWithin(std::chrono::milliseconds limit, std::function<int()> call);

}  // namespace vorna
