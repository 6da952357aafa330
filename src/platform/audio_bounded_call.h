#pragma once
// A call into a sound device that may never return: a sound server that has
// stopped answering holds some ALSA calls (opening, preparing, starting,
// draining a stream) for good. The call runs on a thread of its own and the
// caller waits for it at most a limit.

#include <chrono>
#include <functional>
#include <optional>

namespace vorna {

// The call's result, or nullopt when it has not returned within limit. A
// call that did not return goes on alone and its result is dropped when it
// ends: whatever it touches must stay valid, and nothing else may touch it
// again (the device handle is abandoned).
std::optional<int> callWithin(std::chrono::milliseconds limit, std::function<int()> call);

}  // namespace vorna
