/*
 * Plays tone entries out of a byte ring: a caller appends entries and waits, and the tick takes
 * one entry after another and sets the generator's pitch. Both sides share the ring and the
 * playback state under mutex_, and functions named with Locked expect it to be held already. A
 * wait sleeps on ticked_ until wakeups_ changes, so ending a sleep means raising that count and
 * then notifying. beginCall has to come before a call's first entry, since busyAsCallQueued judges
 * by the counts it sets.
 */
#include "tone/tone_queue.h"

#include <optional>

#include "runtime/run_time_error.h"

namespace vorna {

ToneQueue::ToneQueue(ToneGenerator& generator, TickSource& ticks) : generator_(generator), ticks_(ticks) {}

void ToneQueue::setGeneratorAvailable(bool available) {
  {
    std::lock_guard lock(mutex_);
    available_ = available;
    wakeLocked();
    callerBackLocked();
  }
  ticked_.notify_all();
}

// Copies the flag under the lock and raises after letting it go. Call it before taking mutex_: the
// mutex is not recursive, so a call with it held would lock it twice.
void ToneQueue::raiseIfUnavailable() const {
  bool available = false;
  {
    std::lock_guard lock(mutex_);
    available = available_;
  }
  if (!available) {
    raiseError(errorNumber::argumentRange);
  }
}

bool ToneQueue::queueToneEntry(const ToneEntry& entry) {
  raiseIfUnavailable();
  std::lock_guard lock(mutex_);
  // used_ moves in steps of 5: at 185 one more entry fits and makes 190, where the next is
  // refused. The ring thus holds at most 38 entries.
  if (used_ > roomWhileUsedAtMost) {
    return false;
  }
  const std::uint8_t bytes[entryBytes] = {
      static_cast<std::uint8_t>(entry.kind),       static_cast<std::uint8_t>(entry.ticks & 0xFF),
      static_cast<std::uint8_t>(entry.ticks >> 8), static_cast<std::uint8_t>(entry.pitch & 0xFF),
      static_cast<std::uint8_t>(entry.pitch >> 8),
  };
  const std::size_t tail = head_ + used_;
  // 192 is no multiple of 5, so an entry may straddle the end: with head_ at 190 and an empty ring
  // the bytes land at 190, 191, 0, 1 and 2. entryAt wraps each byte the same way.
  for (std::size_t i = 0; i < entryBytes; ++i) {
    ring_[(tail + i) % ringBytes] = bytes[i];
  }
  used_ += entryBytes;
  callerBackLocked();  // the released caller has queued its next entry
  if (entry.kind == ToneEntry::Kind::soundingOrRest) {
    ++notesWaiting_;
    ++soundingQueued_;
    ++callNotes_;
  }
  return true;
}

void ToneQueue::startPlayback() {
  raiseIfUnavailable();
  std::lock_guard lock(mutex_);
  if (playing_) {
    markLocked();
    return;
  }
  // The generator stays silent until the first tick takes an entry.
  playing_ = true;
  startedTicked_ = false;
  ticks_.startTicks();
  markLocked();
}

void ToneQueue::beginCall() {
  std::lock_guard lock(mutex_);
  // queueToneEntry adds to callNotes_, and no tick lowers either count. From an idle queue one
  // note gives callNotes_ 1, not busy; two give busy, even if the tick has taken one meanwhile.
  callTicksLeft_ = ticksLeft_;
  callNotes_ = notesWaiting_;
}

bool ToneQueue::busyAsCallQueued() const {
  std::lock_guard lock(mutex_);
  return callNotes_ >= 2 || callTicksLeft_ >= 2;
}

ToneEntry ToneQueue::entryAt(std::size_t offset) const {
  auto byte = [&](std::size_t i) -> std::uint16_t { return ring_[(offset + i) % ringBytes]; };
  ToneEntry entry;
  entry.kind = static_cast<ToneEntry::Kind>(byte(0));
  entry.ticks = static_cast<std::uint16_t>(byte(1) | (byte(2) << 8));
  entry.pitch = static_cast<PitchSetting>(byte(3) | (byte(4) << 8));
  return entry;
}

void ToneQueue::toneTick() { toneTick(false); }

bool ToneQueue::toneTick(bool mayHold) {
  {
    std::lock_guard lock(mutex_);
    if (!playing_) {
      return true;  // a tick that arrived after the stop
    }
    // This test has to come before any state changes, since a refused tick is run again later and
    // must not count twice.
    if (mayHold && hold_.pending() && used_ == 0 && ticksLeft_ <= 1) {
      return false;  // it would run dry while the caller is on its way
    }
    ++tickCount_;
    lastTickSample_ = ticks_.sampleOfThisTick();
    startedTicked_ = true;
    for (SoundMark& mark : marks_) {
      if (mark.state != SoundMark::State::pending) continue;
      mark.state = lastTickSample_ ? SoundMark::State::known : SoundMark::State::none;
      mark.sample = lastTickSample_.value_or(0);
    }
    const std::uint64_t wakeupsBefore = wakeups_;
    // Counting down and taking the next entry share one tick, so entries follow without a hole: an
    // entry of 3 ticks taken in tick 10 leaves 2 and 1 after ticks 11 and 12, and tick 13 takes
    // its successor.
    if (ticksLeft_ > 0) {
      --ticksLeft_;
    }
    if (ticksLeft_ == 0) {
      if (used_ == 0) {
        stopLocked();
      } else {
        const ToneEntry entry = entryAt(head_);
        head_ = (head_ + entryBytes) % ringBytes;
        used_ -= entryBytes;
        if (entry.kind == ToneEntry::Kind::soundingOrRest) {
          --notesWaiting_;
          takenSamples_[++soundingTaken_ % marksKept] = lastTickSample_;
        }
        generator_.setTone(entry.pitch);
        ticksLeft_ = entry.ticks;
      }
    }
    // The back-pressure wait looks after every tick; the foreground wait is
    // woken only in the tick that releases it.
    if (asleep_ && foregroundAsleep_ && !busyLocked()) {
      // With at most one note waiting, this happens as ticksLeft_ falls from 2 to 1, which leaves
      // the caller a tick to queue more. A stop in this tick has already cleared asleep_ and does
      // not count as a release.
      releaseTick_ = tickCount_;
      releaseSample_ = lastTickSample_;
      ++releases_;
      hold_.release(playing_);
      wakeLocked();
    } else if (asleep_ && !foregroundAsleep_) {
      wakeLocked();
    }
    if (wakeups_ == wakeupsBefore) {
      return true;  // nobody to wake: no notification
    }
  }
  ticked_.notify_all();
  return true;
}

bool ToneQueue::holdPending() const {
  std::lock_guard lock(mutex_);
  return hold_.pending();
}

void ToneQueue::endHold() {
  std::lock_guard lock(mutex_);
  hold_.giveUp();
}

void ToneQueue::callerBackLocked() {
  if (hold_.callerBack()) ticks_.callerReturned();
}

void ToneQueue::markLocked(std::optional<std::uint64_t> sample) {
  SoundMark& mark = marks_[++markCount_ % marksKept];
  mark = SoundMark{markCount_, SoundMark::State::none, 0};
  if (!sample && playing_ && !startedTicked_) {
    mark.state = SoundMark::State::pending;
    return;
  }
  if (!sample) sample = lastTickSample_;
  if (sample) {
    mark.state = SoundMark::State::known;
    mark.sample = *sample;
  }
}

SoundMark ToneQueue::lastMark() const {
  std::lock_guard lock(mutex_);
  return markCount_ == 0 ? SoundMark{} : marks_[markCount_ % marksKept];
}

std::uint64_t ToneQueue::soundingEntriesQueued() const {
  std::lock_guard lock(mutex_);
  return soundingQueued_;
}

std::optional<std::uint64_t> ToneQueue::sampleOfSoundingEntry(std::uint64_t n) const {
  std::lock_guard lock(mutex_);
  // The test against soundingTaken_ comes before the unsigned subtraction, which would otherwise
  // wrap. With 20 taken, entries 13 to 20 can be told; 20 - 12 is 8, so the slot of 12 already
  // belongs to 20.
  if (n == 0 || n > soundingTaken_ || soundingTaken_ - n >= marksKept) return std::nullopt;
  return takenSamples_[n % marksKept];
}

SoundMark ToneQueue::markOf(std::uint64_t number) const {
  std::lock_guard lock(mutex_);
  if (number == 0 || number > markCount_ || markCount_ - number >= marksKept) return SoundMark{number};
  return marks_[number % marksKept];
}

void ToneQueue::wakeLocked() {
  ++wakeups_;
  asleep_ = false;
}

void ToneQueue::wakeWaiters() {
  {
    std::lock_guard lock(mutex_);
    wakeLocked();
  }
  ticked_.notify_all();
}

bool ToneQueue::busyLocked() const { return notesWaiting_ >= 2 || ticksLeft_ >= 2; }

bool ToneQueue::toneBusy() const {
  std::lock_guard lock(mutex_);
  return busyLocked();
}

// Touches neither the generator nor the tick source's start and stop, so silence can use it
// without an output. Bringing soundingTaken_ up to soundingQueued_ keeps the numbering in step:
// the next entry queued is later taken under its own number.
void ToneQueue::clearLocked() {
  head_ = 0;
  used_ = 0;
  ticksLeft_ = 0;
  notesWaiting_ = 0;
  playing_ = false;
  // A first tick that never comes: nothing to wait for. A tick already run
  // is still heard.
  for (SoundMark& mark : marks_) {
    if (mark.state == SoundMark::State::pending) mark.state = SoundMark::State::none;
  }
  // The entries dropped are never taken.
  while (soundingTaken_ < soundingQueued_) takenSamples_[++soundingTaken_ % marksKept] = std::nullopt;
  startedTicked_ = true;
  wakeLocked();
  callerBackLocked();
}

void ToneQueue::stopLocked() {
  generator_.toneOff();
  clearLocked();
  ticks_.stopTicks();
}

void ToneQueue::stopTones() {
  raiseIfUnavailable();
  {
    std::lock_guard lock(mutex_);
    stopLocked();
  }
  ticked_.notify_all();
}

void ToneQueue::silence() noexcept {
  {
    std::lock_guard lock(mutex_);
    if (available_) {
      stopLocked();
    } else {
      clearLocked();
    }
  }
  ticked_.notify_all();
}

void ToneQueue::sleepUntilWoken(std::unique_lock<std::mutex>& lock, bool foreground) {
  callerBackLocked();
  // Read under the lock that the wait gives up, so no wake can slip in between. A spurious wakeup
  // finds the count unchanged and sleeps on.
  const std::uint64_t seen = wakeups_;
  asleep_ = true;
  foregroundAsleep_ = foreground;
  ticked_.wait(lock, [&] { return wakeups_ != seen; });
  asleep_ = false;
  foregroundAsleep_ = false;
}

void ToneQueue::waitWhileBusy(const std::function<void()>& check, bool notBusyWhenQueued) {
  std::optional<std::uint64_t> releasesBefore;  // when it last went to sleep
  for (bool first = true;; first = false) {
    raiseIfUnavailable();
    check();
    std::unique_lock lock(mutex_);
    if (!available_) {
      continue;  // lost since the test above: raise
    }
    // Released by a tick while asleep: over, even when the next note has
    // made the queue busy again before this thread ran.
    const bool released = releasesBefore && releases_ != *releasesBefore;
    const bool busy = !(first && notBusyWhenQueued) && busyLocked();
    if (released || !busy) {
      // The caller goes on and may queue more before the queue runs dry.
      hold_.release(playing_);
      // More ticks may have run since the release, so the mark takes the releasing tick's sample
      // and not the latest one.
      if (released && releaseSample_) {
        markLocked(releaseSample_);
      } else {
        markLocked();
      }
      return;
    }
    // Noted under the same lock as the sleep, so no release is missed. A wake from wakeWaiters
    // leaves releases_ as it was, and the loop runs check and tests again.
    releasesBefore = releases_;
    sleepUntilWoken(lock, true);
  }
}

void ToneQueue::waitForRoom() {
  raiseIfUnavailable();
  {
    std::unique_lock lock(mutex_);
    if (available_ && used_ > roomWhileUsedAtMost && playing_) {
      // Sleeps for one wake and does not look at the room again: that tick may only have counted
      // down, so the caller has to retry its entry and perhaps wait once more.
      sleepUntilWoken(lock, false);
    }
  }
  // Lost before or during the sleep: no tick is coming to make room.
  raiseIfUnavailable();
}

bool ToneQueue::waitingForTick() const {
  std::lock_guard lock(mutex_);
  return asleep_;
}

std::uint64_t ToneQueue::releaseTick() const {
  std::lock_guard lock(mutex_);
  return releaseTick_;
}

std::uint64_t ToneQueue::tickCount() const {
  std::lock_guard lock(mutex_);
  return tickCount_;
}

std::vector<ToneEntry> ToneQueue::queuedEntries() const {
  std::lock_guard lock(mutex_);
  std::vector<ToneEntry> entries;
  for (std::size_t offset = 0; offset < used_; offset += entryBytes) {
    entries.push_back(entryAt(head_ + offset));
  }
  return entries;
}

std::uint16_t ToneQueue::notesWaiting() const {
  std::lock_guard lock(mutex_);
  return notesWaiting_;
}

std::uint16_t ToneQueue::ticksLeft() const {
  std::lock_guard lock(mutex_);
  return ticksLeft_;
}

bool ToneQueue::playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

std::size_t ToneQueue::bytesInUse() const {
  std::lock_guard lock(mutex_);
  return used_;
}

}  // namespace vorna
