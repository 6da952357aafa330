#pragma once
// What the tone queue needs from the sound hardware: one square-wave voice
// and a periodic tick of 600 per second.

#include <cstdint>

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
};

}  // namespace vorna
