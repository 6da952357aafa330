#pragma once
// The hold for a released caller: how the tick, rendered ahead of the time
// it sounds at, keeps from overtaking the flow of control that a tick has
// just let go.
//
// A foreground wait of the tone queue ends in the tick that releases it,
// but that tick is rendered up to an output buffer before it sounds, and
// the ticks after it are rendered on while the caller is still on its way
// back to queue its next note. Should the queue run dry in one of those
// ticks, the next note would start when it comes instead of on the tick
// grid, and the notes of the interference run would drift apart. So:
//   1. The end of a foreground wait (in the releasing tick, or when the
//      wait finds the queue not busy) marks the caller released, while the
//      queue plays (release).
//   2. While the caller is released, the tick in which the queue would run
//      dry is declined (ToneQueue::toneTick(true) returns false): the tick
//      source renders nothing past it and runs it again later at the same
//      sample (SampleClockDriver::renderUntilHold, held).
//   3. The caller is back when it queues an entry, waits again or stops
//      the tones, or the generator is lost (callerBack): the tick source is
//      told (TickSource::callerReturned, which rings the audio thread's
//      wake-up) and renders on as if no time had passed.
//   4. Should the caller take longer than the sound the output has in hand
//      beyond its margin, the tick source gives the hold up (giveUp, through
//      SampleClockDriver::releaseHold; the audio thread bounds the wait by
//      TickHold::left): the queue runs dry and the late note starts when it
//      comes.
// Neither side ever waits for the other: the audio thread only stops
// rendering and goes on with its own waits, and the caller's return only
// stores and rings.
//
// CallerHold is the queue's side of it, guarded by the queue's own lock;
// TickHold the tick source's, on the audio thread alone.

#include <algorithm>
#include <chrono>

namespace vorna {

class CallerHold {
 public:
  // A foreground wait has ended; the caller is released while the queue
  // plays (a queue that has stopped holds nothing back).
  void release(bool playing) { released_ = playing; }
  // Released and not yet back: the tick that would run the queue dry is
  // declined.
  bool pending() const { return released_; }
  // The caller is back. True when it was released, so that the tick
  // source is to be told.
  bool callerBack() {
    const bool was = released_;
    released_ = false;
    return was;
  }
  // The tick source has given up holding; it needs no telling.
  void giveUp() { released_ = false; }

 private:
  bool released_ = false;
};

// The tick source's side: whether its last render stopped before a tick
// the queue declined (2.), and the bound on how long the one that renders
// waits with that tick held (4.). Audio thread only.
class TickHold {
 public:
  using Clock = std::chrono::steady_clock;

  // A render begins; it may stop before a declined tick (stop()).
  void renderBegins() { held_ = false; }
  void stop() { held_ = true; }
  // The render has ended; one that ran on to its end closes the hold.
  void renderEnded() {
    if (!held_) timed_ = false;
  }
  bool held() const { return held_; }
  // How much longer the holder may wait at now, with inHand the time of the
  // sound the output has in hand beyond its margin: that time, measured
  // when the hold begins, counted down on the clock from then at the
  // latest (also should the output's count stand still). Zero or less:
  // the hold is to be given up.
  Clock::duration left(Clock::time_point now, Clock::duration inHand) {
    if (!timed_) {
      timed_ = true;
      ends_ = now + inHand;
    }
    return std::min(inHand, ends_ - now);
  }
  // Given up: the held tick runs at the next render.
  void giveUp() {
    held_ = false;
    timed_ = false;
  }

 private:
  bool held_ = false;
  bool timed_ = false;  // with ends_: the bound of the hold in progress
  Clock::time_point ends_{};
};

}  // namespace vorna
