/*
 * Finds when an event's sound is heard in two steps: the queue's mark gives its sample, then the
 * position report gives that sample's time.
 */
#include "platform/audio/heard_sound.h"

namespace vorna {

HeardSchedule::When HeardSound::heardAt(std::uint64_t event) const {
  const SoundMark mark = queue_.markOf(event);
  switch (mark.state) {
    case SoundMark::State::none: return {};
    case SoundMark::State::pending: return {When::State::unknown, {}};
    case SoundMark::State::known: break;
  }
  const HeardPosition::Heard heard = position_.heardAt(mark.sample);
  switch (heard.state) {
    case HeardPosition::Heard::State::now: return {};
    case HeardPosition::Heard::State::at: return {When::State::at, heard.at};
    case HeardPosition::Heard::State::unknown: break;
  }
  // A sample without a known time answers like a pending mark.
  return {When::State::unknown, {}};
}

}  // namespace vorna
