#pragma once
// What the tone queue needs from the sound hardware: one square-wave voice
// and a periodic tick of 600 per second.

#include <cstdint>
#include <optional>

namespace vorna {

// The generator setting of a tone entry: the frequency in hertz, 0 for
// silence.
using PitchSetting = std::uint16_t;
inline constexpr PitchSetting silentPitch = 0;

class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  // Sounds the pitch at once, replacing what sounded before (silence for
  // silentPitch). Called only from ToneQueue::toneTick.
  virtual void setTone(PitchSetting pitch) = 0;
  // Stops all sound. Called only from ToneQueue::stopTones. Must not block
  // on anything the tick's caller holds while it calls toneTick.
  virtual void toneOff() = 0;
};

class TickSource {
 public:
  virtual ~TickSource() = default;
  // Starts calling ToneQueue::toneTick 600 times per second (the first tick
  // at most one tick period later). Must not block on anything the tick's
  // caller holds while it calls toneTick.
  virtual void startTicks() = 0;
  // Stops the ticks; may be called from inside toneTick.
  virtual void stopTicks() = 0;
  // The flow of control has come back after a foreground wait (it queued
  // an entry, waits again, or stopped): a tick held for it may run now
  // (ToneQueue::toneTick(true)). Called with the queue's lock held: must
  // not block.
  virtual void callerReturned() {}
  // Inside a tick: the sample of the sound clock it falls on, for telling
  // when what the tick did is heard; nullopt for a source without one.
  virtual std::optional<std::uint64_t> sampleOfThisTick() const { return std::nullopt; }
};

// What a tick source runs at each tick: the tone queue. A tick source that
// can hold a tick for a released caller (tone/caller_hold.h) runs
// tick(true), which declines a tick that would run the queue dry while the
// caller may still queue its next entry (false: nothing ran; the source
// runs it again later at the same place), and gives the hold up by
// endHold.
class TickTarget {
 public:
  virtual ~TickTarget() = default;
  virtual bool tick(bool mayHold) = 0;
  virtual void endHold() = 0;
};

}  // namespace vorna
