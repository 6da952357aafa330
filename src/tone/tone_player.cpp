/*
 * Reads a tone string command by command and turns notes and rests into tone queue entries, using
 * settings_ that carry over from call to call. playTones first queues as much as fits and only
 * then starts playback. A command that finds no room is reread from its start position until the
 * queue takes it, after which reading goes on. In foreground mode the call then waits while the
 * queue is busy; in background mode it returns at once.
 */
#include "tone/tone_player.h"

#include <utility>

#include "runtime/run_time_error.h"
#include "tone/note_duration.h"
#include "tone/pitch_table.h"

namespace vorna {

namespace {

[[noreturn]] void malformed() { raiseError(errorNumber::argumentRange); }

constexpr std::uint8_t foreground = 0;
constexpr std::uint8_t background = 255;
constexpr long longestLength = 64;

// Semitones of the note letters A..G.
constexpr int letterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

}  // namespace

TonePlayer::TonePlayer(ToneQueue& queue, std::function<void()> lineCheck, const ToneVariables* variables)
    : queue_(queue), lineCheck_(std::move(lineCheck)), variables_(variables) {}

void TonePlayer::resetTonePlayer() {
  queue_.stopTones();
  settings_ = ToneSettings{};
}

void TonePlayer::playTones(std::string_view toneString) {
  queuedThisCall_ = false;
  startedThisCall_ = false;
  // A call abandoned by an exception between a note's sound and its gap would leave this set, and
  // the next call's first note would lose its sound.
  soundPartQueued_ = false;
  retriedThisCall_ = false;
  queue_.beginCall();
  reader_.start(toneString);
  for (;;) {
    const bool finished = readCommands();
    // Runs even when the string is finished, so a string that fits the queue whole still gets its
    // line check and its start.
    startStep();
    if (finished) {
      break;
    }
    retryCommand();
  }
  // Tested after the whole string, so the last MF or MB in it already decides whether this call
  // waits.
  if (settings_.playMode == foreground) {
    // Not busy as the call's queueing left it, the tick may have run since;
    // after a wait for room the ticks ran anyway: tested as it is.
    queue_.waitWhileBusy(lineCheck_, queuedThisCall_ && !retriedThisCall_ && !queue_.busyAsCallQueued());
  }
}

bool TonePlayer::readCommands() {
  while (reader_.nextCommand()) {
    commandStart_ = reader_.position();
    if (!runCommand()) {
      reader_.setPosition(commandStart_);
      return false;
    }
  }
  return true;
}

void TonePlayer::startStep() {
  lineCheck_();
  if (!startedThisCall_) {
    startedThisCall_ = true;
    if (queuedThisCall_) {
      queue_.startPlayback();
    }
  }
}

// Rereading from commandStart_ is repeatable because only notes and rests return false, and they
// change no setting; a T or > is not run twice. The attempt comes before the wait, so room already
// freed is used without waiting.
void TonePlayer::retryCommand() {
  retriedThisCall_ = true;
  for (;;) {
    lineCheck_();
    // An idle queue is started again before the attempt, so that it can drain while waitForRoom
    // waits.
    if (!queue_.toneBusy()) {
      queue_.startPlayback();
    }
    reader_.setPosition(commandStart_);
    if (runCommand()) {
      return;
    }
    queue_.waitForRoom();
  }
}

long TonePlayer::readRanged(long lowest, long highest) {
  const long value = reader_.readNumber(variables_);
  if (value < lowest || value > highest) {
    malformed();
  }
  return value;
}

bool TonePlayer::runCommand() {
  const int command = reader_.takeRequired();
  if (command >= 'A' && command <= 'G') {
    return runNote(letterSemitone[command - 'A'], settings_.octave, true);
  }
  switch (command) {
    case 'N': {
      const long n = readRanged(0, 84);
      if (n == 0) {
        return runNote(-1, 0, false);
      }
      // Notes count from 1, with twelve to the octave: N42 gives 41, so semitone 5 of octave 3,
      // and N84 gives semitone 11 of octave 6.
      return runNote(static_cast<int>((n - 1) % semitonesPerOctave), static_cast<int>((n - 1) / semitonesPerOctave),
                     false);
    }
    case 'O': settings_.octave = static_cast<std::uint8_t>(readRanged(lowestOctave, highestOctave)); return true;
    case '>':
      if (settings_.octave < highestOctave) {
        ++settings_.octave;
      }
      return true;
    case '<':
      if (settings_.octave > lowestOctave) {
        --settings_.octave;
      }
      return true;
    case 'L': settings_.defaultLength = static_cast<std::uint8_t>(readRanged(1, longestLength)); return true;
    case 'T': settings_.tempo = static_cast<std::uint8_t>(readRanged(32, 255)); return true;
    case 'P': {
      const long length = readRanged(0, longestLength);
      // P0 queues nothing, unlike N0, which goes through runNote and queues a rest.
      if (length == 0) {
        return true;
      }
      const unsigned dots = readDots();
      return queueRest(durationUnits(settings_.tempo, static_cast<unsigned>(length), dots));
    }
    case 'M':
      switch (reader_.takeRequired()) {
        case 'F': settings_.playMode = foreground; return true;
        case 'B': settings_.playMode = background; return true;
        case 'N': settings_.articulation = articulation::normal; return true;
        case 'L': settings_.articulation = articulation::legato; return true;
        case 'S': settings_.articulation = articulation::staccato; return true;
        default: malformed();
      }
    case 'X': reader_.enterVariable(variables_); return true;
    default: malformed();
  }
}

unsigned TonePlayer::readDots() {
  unsigned dots = 0;
  while (reader_.peek() == '.') {
    reader_.take();
    // Past this many dots the addition is 0 for every duration.
    if (dots < 32) {
      ++dots;
    }
  }
  return dots;
}

// semitone -1: the rest of "N0".
bool TonePlayer::runNote(int semitone, int octave, bool letterNote) {
  if (letterNote) {
    const int accidental = reader_.peek();
    if (accidental == '#' || accidental == '+') {
      if (semitone == 4 || semitone == 11) {
        malformed();  // E# and B#
      }
      reader_.take();
      ++semitone;
    } else if (accidental == '-') {
      if (semitone == 0 || semitone == 5) {
        malformed();  // C- and F-
      }
      reader_.take();
      --semitone;
    }
  }
  long length = 0;
  if (ToneStringReader::isDigit(reader_.peek())) {
    length = reader_.readDigits();
    if (length > longestLength) {
      malformed();
    }
  }
  reader_.skipSemicolon();
  // No digits and a written 0 both fall back to the default length.
  if (length == 0) {
    length = settings_.defaultLength;
  }
  const unsigned dots = readDots();
  const std::uint32_t units = durationUnits(settings_.tempo, static_cast<unsigned>(length), dots);
  // Only N0 arrives here negative: C- is refused above, so a flat cannot fall below 0.
  if (semitone < 0) {
    return queueRest(units);
  }
  return queueNote(units, noteHertz(semitone, octave));
}

bool TonePlayer::queueRest(std::uint32_t units) {
  if (!queue_.queueToneEntry({ToneEntry::Kind::soundingOrRest, unitsToTicks(units), silentPitch})) {
    return false;
  }
  queuedThisCall_ = true;
  return true;
}

bool TonePlayer::queueNote(std::uint32_t units, PitchSetting pitch) {
  const NoteParts parts = splitNote(units, settings_.articulation);
  // When a retry follows a gap that found no room, the sound is already queued; queueing it again
  // would play the note twice.
  if (!soundPartQueued_) {
    if (!queue_.queueToneEntry({ToneEntry::Kind::soundingOrRest, unitsToTicks(parts.soundingUnits), pitch})) {
      return false;
    }
    queuedThisCall_ = true;
    soundPartQueued_ = true;
  }
  if (parts.gapUnits > 0 && !queue_.queueToneEntry({ToneEntry::Kind::gap, unitsToTicks(parts.gapUnits), silentPitch})) {
    return false;
  }
  soundPartQueued_ = false;
  return true;
}

}  // namespace vorna
