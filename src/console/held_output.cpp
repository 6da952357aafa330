/*
 * Keeps terminal writes in a first-in, first-out queue until the sound they follow is heard. admit
 * lets a write through or queues it, takeDue empties the due front, and nextLook tells when to try
 * again; all three judge by dueAt.
 */
#include "console/held_output.h"

#include <algorithm>

namespace vorna {

// With a bound of 400 ms, a point heard 900 ms after the write came is due at 400 ms. For an
// unknown time the callers apply the bound themselves.
std::optional<HeldOutput::Clock::time_point> HeldOutput::dueAt(const Kept& kept) const {
  const Clock::time_point latest = kept.came + bound_;
  if (kept.event == 0) return kept.came;
  const HeardSchedule::When when = schedule_.heardAt(kept.event);
  switch (when.state) {
    case HeardSchedule::When::State::now: return kept.came;
    case HeardSchedule::When::State::at: return std::min(when.at, latest);
    case HeardSchedule::When::State::unknown: break;
  }
  return std::nullopt;
}

bool HeldOutput::admit(std::string_view bytes, Clock::time_point now) {
  if (!holding_) return true;
  Kept kept{std::string(bytes), schedule_.lastEvent(), now};
  // Only an empty queue may be bypassed, or a new write would overtake older ones.
  if (kept_.empty()) {
    const std::optional<Clock::time_point> due = dueAt(kept);
    if (due && *due <= now) return true;
  }
  // Writes that follow the same point go out together.
  if (!kept_.empty() && kept_.back().event == kept.event) {
    // came stays that of the first write, so joining never extends the bound.
    kept_.back().bytes += bytes;
  } else {
    kept_.push_back(std::move(kept));
  }
  return false;
}

std::string HeldOutput::takeDue(Clock::time_point now) {
  std::string out;
  while (!kept_.empty()) {
    const Kept& front = kept_.front();
    const std::optional<Clock::time_point> due = dueAt(front);
    const bool over = now >= front.came + bound_;
    // Stops at the first held write, even if later ones are due.
    if (!over && (!due || *due > now)) break;
    out += front.bytes;
    kept_.pop_front();
  }
  return out;
}

std::optional<HeldOutput::Clock::time_point> HeldOutput::nextLook(Clock::time_point now) const {
  if (kept_.empty()) return std::nullopt;
  const Kept& front = kept_.front();
  const std::optional<Clock::time_point> due = dueAt(front);
  if (due) return *due;
  return std::min(now + lookAgain_, front.came + bound_);
}

std::string HeldOutput::release(bool forGood) {
  if (forGood) holding_ = false;
  std::string out;
  for (const Kept& kept : kept_) out += kept.bytes;
  kept_.clear();
  return out;
}

}  // namespace vorna
