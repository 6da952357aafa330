#pragma once
// The screen held back until the sound it follows is heard.
//
// Sound is rendered ahead of the time it is heard (an output's buffer, a
// server's own latency), and the flow of control goes on as soon as the
// sound is queued or its foreground wait ends; what it draws then belongs
// to that moment of the sound. So each write to the terminal is taken with
// the last point in the sound the flow of control has passed (the
// schedule's lastEvent) and goes out once that point is heard: at once when
// it already is and nothing is kept before it, else kept in order behind
// what is kept already. Nothing ever waits here: the writer's side takes
// what is due and is told when to look again.
//
// Bounds: a write is kept at most `bound` after it came, whatever the
// schedule says (an output that stalls or whose report is wrong); one whose
// time the schedule cannot tell yet is looked at again every `lookAgain`;
// release() gives up every hold (the end, a hand-back, a broken output),
// and while not holding (release(true) until hold()) writes go out at once.
//
// Not thread-safe: its owner locks (platform/terminal/heard_writer).

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// When the sound the flow of control has passed is heard.
class HeardSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  struct When {
    enum class State { now, at, unknown };
    State state = State::now;  // heard already / at `at` / not told yet
    Clock::time_point at{};
  };
  virtual ~HeardSchedule() = default;
  // The point passed last; 0 for none.
  virtual std::uint64_t lastEvent() const = 0;
  // When that point (a number lastEvent returned) is heard. An older point
  // than the last may be told as now.
  virtual When heardAt(std::uint64_t event) const = 0;
};

class HeldOutput {
 public:
  using Clock = HeardSchedule::Clock;
  static constexpr std::chrono::milliseconds defaultBound{400};
  static constexpr std::chrono::milliseconds defaultLookAgain{2};

  explicit HeldOutput(const HeardSchedule& schedule, Clock::duration bound = defaultBound,
                      Clock::duration lookAgain = defaultLookAgain)
      : schedule_(schedule), bound_(bound), lookAgain_(lookAgain) {}

  // A write that comes at now. True when it may go out at once (then the
  // caller writes it, before anything else is taken); false when it is kept.
  bool admit(std::string_view bytes, Clock::time_point now);
  // The kept bytes due at now, oldest first, up to the first still held
  // (empty: nothing due).
  std::string takeDue(Clock::time_point now);
  // When to call takeDue again: nullopt while nothing is kept.
  std::optional<Clock::time_point> nextLook(Clock::time_point now) const;
  // Everything kept, at once. forGood: nothing is held from now on, until
  // hold().
  std::string release(bool forGood);
  void hold() { holding_ = true; }
  bool holding() const { return holding_; }
  bool empty() const { return kept_.empty(); }

 private:
  struct Kept {
    std::string bytes;
    std::uint64_t event = 0;
    Clock::time_point came{};
  };
  // When the kept write is due: nullopt while the schedule cannot tell.
  std::optional<Clock::time_point> dueAt(const Kept& kept) const;

  const HeardSchedule& schedule_;
  Clock::duration bound_;
  Clock::duration lookAgain_;
  bool holding_ = true;
  std::deque<Kept> kept_;
};

}  // namespace vorna
