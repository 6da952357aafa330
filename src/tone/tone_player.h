#pragma once
// The tone-string player: reads a text in the music macro language into
// pitched, timed tone entries for the tone queue.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tone/tone_queue.h"
#include "tone/tone_string_reader.h"

namespace vorna {

struct ToneSettings {
  std::uint8_t tempo = 120;        // 32..255 quarter notes per minute
  std::uint8_t defaultLength = 4;  // 1..64
  std::uint8_t octave = 4;         // 0..6
  std::uint8_t articulation = 3;   // 1 legato, 2 staccato, 3 normal
  std::uint8_t playMode = 0;       // 0 foreground, 255 background
  friend bool operator==(const ToneSettings&, const ToneSettings&) = default;
};

// How "X" and "=" reach the program's variables from inside a tone
// string: a reference names a variable by a type code and an address.
// Written in the string as three bytes: the type code (below 9; 3 for a
// string variable), then the address, low byte first. "X" + reference
// plays the string variable; "=" + reference in place of a number's digits
// takes the numeric variable's value rounded to a whole number (ties to
// even). Either may
// be followed by ";".
class ToneVariables {
 public:
  virtual ~ToneVariables() = default;
  // The string held by the variable, or nullopt when it is not a string
  // (error 13).
  virtual std::optional<std::string> stringVariable(std::uint8_t typeCode, std::uint16_t address) const = 0;
  // The value of a numeric variable, or nullopt when it is not a number.
  virtual std::optional<double> numberVariable(std::uint8_t typeCode, std::uint16_t address) const = 0;
};

class TonePlayer {
 public:
  // lineCheck: the break check, run in every pass of the player's waits.
  TonePlayer(ToneQueue& queue, std::function<void()> lineCheck, const ToneVariables* variables = nullptr);

  // Reads and plays the string; every syntax or range error is error 5
  // (commands before it in effect, the failing one without effect). "X" of
  // a variable that is not a string is error 13, a seventh nested string
  // error 7; without a ToneVariables every reference is error 5. A full
  // queue makes the call wait (lineCheck in every pass). In foreground mode
  // the call then waits while the queue is busy.
  void playTones(std::string_view toneString);

  // stopTones, then every setting back to its default. Like stopTones it
  // raises error 5 while the generator is unavailable.
  void resetTonePlayer();

  const ToneSettings& settings() const { return settings_; }

 private:
  ToneQueue& queue_;
  std::function<void()> lineCheck_;
  const ToneVariables* variables_;
  ToneSettings settings_;

  // Per call.
  ToneStringReader reader_;
  ToneStringReader::Position commandStart_;
  bool queuedThisCall_ = false;
  bool startedThisCall_ = false;
  bool retriedThisCall_ = false;  // waited for room in the queue
  // Per note: its sounding part is queued and only its gap is still to go.
  bool soundPartQueued_ = false;

  bool readCommands();
  void startStep();
  void retryCommand();
  // Carries out the command at the read position; false when an entry found
  // the queue full.
  bool runCommand();
  bool runNote(int semitone, int octave, bool letterNote);
  bool queueNote(std::uint32_t units, PitchSetting pitch);
  bool queueRest(std::uint32_t units);
  unsigned readDots();
  long readRanged(long lowest, long highest);
};

}  // namespace vorna
