#pragma once
// The tone queue: a 192-byte ring of 5-byte tone entries shared by every
// call of the tone-string player, played by a tick of 600 per second.
// Appending, taking, toneBusy, startPlayback and stopTones are atomic with
// respect to the tick. Nothing is allocated while sound plays.
//
// One mutex guards the ring and the playback state. setTone, toneOff,
// startTicks, stopTicks and callerReturned are called with it held, so
// none of them may wait for a toneTick that is running on the tick thread;
// toneTick's own stop (the queue has run dry) calls toneOff and stopTicks
// from inside the tick without locking again.
//
// The tick may be rendered ahead of the time it sounds at: the hold for a
// released caller (tone/caller_hold.h) keeps it from overtaking a caller
// that a tick has just let go; toneTick(mayHold), holdPending and endHold
// are the queue's part of it.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "tone/caller_hold.h"
#include "tone/tone_generator.h"

namespace vorna {

struct ToneEntry {
  // The byte each entry starts with in the ring.
  enum class Kind : std::uint8_t {
    gap = 0,             // an articulation gap; not counted in notesWaiting
    soundingOrRest = 1,  // a note's sounding part, or a rest; counted
  };
  Kind kind = Kind::gap;
  std::uint16_t ticks = 1;  // at least 1
  PitchSetting pitch = silentPitch;
  friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

// The last point in the sound that the flow of control has passed: the
// return of a play (the end of its foreground wait, or a background play
// started). The caller saw the queue as of a tick, which is rendered ahead
// of the time it is heard: the tick that released the wait, the last tick
// run when the wait found the queue not busy, or, when the ticks have just
// been started, the first tick to come (its sample unknown until it runs).
// What the program shows after such a point is to be seen when that
// sample is heard.
struct SoundMark {
  enum class State {
    none,     // nothing sounds, or the tick source tells no samples
    pending,  // the first tick after a start has not run yet
    known,    // at sample
  };
  std::uint64_t number = 0;  // counts the marks; 0 before the first
  State state = State::none;
  std::uint64_t sample = 0;
};

class ToneQueue : public TickTarget {
 public:
  static constexpr std::size_t ringBytes = 192;
  static constexpr std::size_t entryBytes = 5;
  static constexpr std::size_t roomWhileUsedAtMost = 187;

  ToneQueue(ToneGenerator& generator, TickSource& ticks);

  // Without a usable sound output every operation on the generator raises
  // error 5. Safe from any thread, the tick's own included (not from inside
  // toneTick): a wait asleep on the ticks wakes, and one woken this way by a
  // lost generator raises error 5 instead of waiting for ticks that no
  // longer come.
  void setGeneratorAvailable(bool available);

  // Appends the entry when at most 187 bytes are in use (an entry of kind
  // soundingOrRest counts in notesWaiting); false when the queue is full.
  bool queueToneEntry(const ToneEntry& entry);
  // Starts the tick if it is not running.
  void startPlayback();
  // A call of the tone player begins: the queue as it finds it is what
  // busyAsCallQueued counts from.
  void beginCall();
  // toneBusy as the call's entries left the queue, had no tick run since
  // the call began: a tick on the audio thread may take the call's first
  // entry before its last is queued or the wait first looks.
  bool busyAsCallQueued() const;
  // One tick: counts down the entry sounding, or takes the next one, or
  // stops when the queue has run dry. Called by the tick source.
  void toneTick();
  // The same, except that with mayHold it runs nothing and returns false
  // when this tick would run the queue dry while the caller of the last
  // foreground wait may still queue its next entry (see holdPending). The
  // tick source then runs the tick again later, at the same place.
  bool toneTick(bool mayHold);
  // TickTarget: the tick source's view of the queue.
  bool tick(bool mayHold) override { return toneTick(mayHold); }
  // True from the end of a foreground wait (in the releasing tick, or when
  // the wait found the queue not busy) until the caller queues an entry,
  // waits again, stops the tones, or endHold; a lost generator ends it too.
  // Each of those but endHold tells the tick source (callerReturned).
  bool holdPending() const;
  // The tick source gives up holding: the caller has taken longer than
  // the sound it had in hand. The next toneTick(true) runs as usual.
  void endHold() override;
  // notesWaiting >= 2 or ticksLeft >= 2, read as of one moment.
  bool toneBusy() const;
  // Silences the generator, empties the queue, stops the tick. Raises
  // error 5 while the generator is unavailable.
  void stopTones();
  // What the program's end sequence runs: stopTones without ever raising.
  // While the generator is unavailable it only empties the queue and clears
  // the playback state, and touches neither the generator nor the tick.
  void silence() noexcept;

  // The foreground wait: runs check() before each test of toneBusy and
  // returns in the very tick in which toneBusy first becomes false. The
  // tick itself decides that tick and wakes the wait then (and records it,
  // releaseTick()); the wait then ends however late its thread runs again,
  // even if the queue is busy once more by then. Between, the wait sleeps,
  // woken only by a stop, a lost generator or wakeWaiters(). Raises error 5
  // while the generator is unavailable. With notBusyWhenQueued (the
  // caller's queueing left toneBusy false: busyAsCallQueued) the first
  // test passes: the tick runs on its own thread and may take the
  // caller's note before the wait first looks, where the caller's test
  // follows its queueing at once, so a one-note call to a silent generator
  // returns at once however soon that tick comes. A busy queue is tested
  // as it is, so that no release by a tick since is missed.
  void waitWhileBusy(const std::function<void()>& check, bool notBusyWhenQueued = false);
  // The back-pressure wait: returns at once when the queue has room or no
  // tick is running, otherwise at the next tick (or stopTones).
  // Raises error 5 while the generator is unavailable.
  void waitForRoom();

  // Wakes a wait in progress so that it runs its check again (a break or
  // pause key has come). Any thread.
  void wakeWaiters();

  // For drivers that advance the tick by hand in step with the flow of
  // control: true while the flow of control sleeps in waitWhileBusy or
  // waitForRoom and nothing has woken it since it went to sleep.
  bool waitingForTick() const;
  // The tick (counted as tickCount) in which the last foreground wait was
  // released; 0 before the first.
  std::uint64_t releaseTick() const;
  // Ticks played since construction (ticks that found the tick stopped are
  // not counted).
  std::uint64_t tickCount() const;
  // A copy of the queued entries, oldest first (for inspection; allocates).
  std::vector<ToneEntry> queuedEntries() const;

  // The last point passed (see SoundMark), and one of the last few by its
  // number (an older one is told as none). Any thread.
  SoundMark lastMark() const;
  SoundMark markOf(std::uint64_t number) const;
  static constexpr std::size_t marksKept = 8;
  // Sounding entries (notes and rests) queued so far: the number of the
  // last one. Any thread.
  std::uint64_t soundingEntriesQueued() const;
  // The sample of the tick that took sounding entry n (the first sample it
  // sounds), for one of the last few taken; nullopt before it is taken, when
  // it was dropped by a stop, or from a tick source without samples.
  std::optional<std::uint64_t> sampleOfSoundingEntry(std::uint64_t n) const;

  std::uint16_t notesWaiting() const;
  std::uint16_t ticksLeft() const;
  bool playing() const;
  std::size_t bytesInUse() const;

 private:
  ToneGenerator& generator_;
  TickSource& ticks_;
  mutable std::mutex mutex_;
  std::condition_variable ticked_;
  std::array<std::uint8_t, ringBytes> ring_{};
  std::size_t head_ = 0;  // next byte to read
  std::size_t used_ = 0;  // bytes in use
  std::uint16_t ticksLeft_ = 0;
  std::uint16_t notesWaiting_ = 0;
  bool playing_ = false;
  bool available_ = true;
  std::uint64_t tickCount_ = 0;
  std::uint64_t wakeups_ = 0;  // what ends a sleeping wait
  bool asleep_ = false;
  bool foregroundAsleep_ = false;  // the sleeper is waitWhileBusy
  // The queue as the tone player's call found it, and the notes it queued.
  std::uint16_t callTicksLeft_ = 0;
  std::uint32_t callNotes_ = 0;
  CallerHold hold_;
  std::uint64_t releaseTick_ = 0;
  std::uint64_t releases_ = 0;  // foreground waits the tick has released
  // The samples of the last tick run and of the last releasing tick (none
  // from a source without samples), and whether a tick has run since the
  // ticks were started.
  std::optional<std::uint64_t> lastTickSample_;
  std::optional<std::uint64_t> releaseSample_;
  bool startedTicked_ = true;
  std::array<SoundMark, marksKept> marks_{};  // by number, modulo
  std::uint64_t markCount_ = 0;
  std::uint64_t soundingQueued_ = 0;
  std::uint64_t soundingTaken_ = 0;                                     // taken or dropped
  std::array<std::optional<std::uint64_t>, marksKept> takenSamples_{};  // by number, modulo

  void raiseIfUnavailable() const;
  bool busyLocked() const;
  void clearLocked();
  void stopLocked();
  void sleepUntilWoken(std::unique_lock<std::mutex>& lock, bool foreground);
  void wakeLocked();
  void callerBackLocked();
  // The flow of control passes a point in the sound: at sample, or (none)
  // at the tick the queue stands at.
  void markLocked(std::optional<std::uint64_t> sample = std::nullopt);
  ToneEntry entryAt(std::size_t offset) const;
};

}  // namespace vorna
