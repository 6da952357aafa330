#pragma once
// The tone queue: a 192-byte ring of 5-byte tone entries shared by every
// call of the tone-string player, played by a tick of 600 per second.
// Appending, taking, toneBusy, startPlayback and stopTones are atomic with
// respect to the tick. Nothing is allocated while sound plays.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "tone/tone_generator.h"

namespace vorna {

struct ToneEntry {
  std::uint8_t kind = 0;     // 1: a note's sounding part or a rest; 0: a gap
  std::uint16_t ticks = 1;   // at least 1
  PitchSetting pitch = silentPitch;
  friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

class ToneQueue {
 public:
  static constexpr std::size_t ringBytes = 192;
  static constexpr std::size_t entryBytes = 5;
  static constexpr std::size_t roomWhileUsedAtMost = 187;

  ToneQueue(ToneGenerator& generator, TickSource& ticks);

  // Without a usable sound output every operation on the generator raises
  // error 5.
  void setGeneratorAvailable(bool available);

  // Appends the entry when at most 187 bytes are in use (an entry of kind 1
  // counts in notesWaiting); false when the queue is full.
  bool queueToneEntry(const ToneEntry& entry);
  // Starts the tick if it is not running.
  void startPlayback();
  // One tick: counts down the entry sounding, or takes the next one, or
  // stops when the queue has run dry. Called by the tick source.
  void toneTick();
  // notesWaiting >= 2 or ticksLeft >= 2, read as of one moment.
  bool toneBusy() const;
  // Silences the generator, empties the queue, stops the tick.
  void stopTones();

  // The foreground wait: runs check() before each test of toneBusy and
  // returns in the very tick in which toneBusy first becomes false. Woken
  // by every tick, never by polling.
  void waitWhileBusy(const std::function<void()>& check);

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
};

}  // namespace vorna
