// The tone-string player on any byte strings, several calls on one player
// and queue. The queue sounds nothing: its generator does nothing and its
// tick is delivered by the player's own line check, on this thread, a few
// hundred ticks at a time; whatever is still queued after that is silenced,
// so neither the foreground wait nor the back-pressure wait ever sleeps.
//
// The input is lines: three strings and a line of two numbers for the
// variables "X" and "=" may name, then one call per line: "R" resets the
// player, "A" switches the generator off or on, "P" followed by a tone
// string plays it, and any other line is played as it stands.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "runtime/run_time_error.h"
#include "tone/pitch_table.h"
#include "tone/tone_generator.h"
#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace {

using vorna::PitchSetting;
using vorna::RuntimeError;
using vorna::ToneEntry;
using vorna::ToneQueue;

class SilentGenerator : public vorna::ToneGenerator {
 public:
  void setTone(PitchSetting) override {}
  void toneOff() override {}
};

// Remembers whether the queue asked for ticks; the ticks themselves come
// from the line check.
class HeldTicks : public vorna::TickSource {
 public:
  void startTicks() override { running = true; }
  void stopTicks() override { running = false; }
  bool running = false;
};

// Strings at type code 3, addresses 0..2; numbers at type code 4,
// addresses 0..1. Everything else is not a variable of that kind.
class Variables : public vorna::ToneVariables {
 public:
  std::string strings[3];
  double numbers[2] = {0, 0};

  std::optional<std::string> stringVariable(std::uint8_t typeCode, std::uint16_t address) const override {
    if (typeCode != vorna::stringTypeCode || address >= 3) return std::nullopt;
    return strings[address];
  }
  std::optional<double> numberVariable(std::uint8_t typeCode, std::uint16_t address) const override {
    if (typeCode != 4 || address >= 2) return std::nullopt;
    return numbers[address];
  }
};

constexpr int ticksPerCheck = 256;

struct Rig {
  SilentGenerator generator;
  HeldTicks ticks;
  ToneQueue queue{generator, ticks};
  Variables variables;
  vorna::TonePlayer player{queue, [this] { lineCheck(); }, &variables};

  // Plays a few ticks, then leaves the queue idle with room for a whole
  // note (its sounding part and its gap), so the wait that follows returns.
  void lineCheck() {
    for (int i = 0; i < ticksPerCheck && ticks.running && (queue.toneBusy() || !roomForNote()); ++i) {
      queue.toneTick();
    }
    if (queue.toneBusy() || !roomForNote()) queue.silence();
  }
  bool roomForNote() const { return queue.bytesInUse() + ToneQueue::entryBytes <= ToneQueue::roomWhileUsedAtMost; }
};

bool allowedError(const RuntimeError& e) {
  const int n = e.number();
  return n == vorna::errorNumber::argumentRange || n == vorna::errorNumber::overflow ||
         n == vorna::errorNumber::outOfMemory || n == vorna::errorNumber::typeMismatch;
}

bool audiblePitch(PitchSetting pitch) {
  return pitch >= vorna::noteHertz(0, vorna::lowestOctave) && pitch <= vorna::noteHertz(11, vorna::highestOctave);
}

void checkState(const Rig& rig) {
  const vorna::ToneSettings& s = rig.player.settings();
  FUZZ_REQUIRE(s.tempo >= 32);
  FUZZ_REQUIRE(s.defaultLength >= 1 && s.defaultLength <= 64);
  FUZZ_REQUIRE(s.octave <= vorna::highestOctave);
  FUZZ_REQUIRE(s.articulation >= 1 && s.articulation <= 3);
  FUZZ_REQUIRE(s.playMode == 0 || s.playMode == 255);

  const std::vector<ToneEntry> entries = rig.queue.queuedEntries();
  FUZZ_REQUIRE(rig.queue.bytesInUse() <= ToneQueue::ringBytes);
  FUZZ_REQUIRE(entries.size() * ToneQueue::entryBytes == rig.queue.bytesInUse());
  std::size_t notes = 0;
  for (const ToneEntry& entry : entries) {
    FUZZ_REQUIRE(entry.kind == ToneEntry::Kind::gap || entry.kind == ToneEntry::Kind::soundingOrRest);
    FUZZ_REQUIRE(entry.ticks >= 1);
    if (entry.kind == ToneEntry::Kind::soundingOrRest) {
      ++notes;
      FUZZ_REQUIRE(entry.pitch == vorna::silentPitch || audiblePitch(entry.pitch));
    } else {
      FUZZ_REQUIRE(entry.pitch == vorna::silentPitch);
    }
  }
  FUZZ_REQUIRE(rig.queue.notesWaiting() == notes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const auto nextLine = [&rest] {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return line;
  };

  Rig rig;
  for (std::string& s : rig.variables.strings) s = std::string(nextLine());
  {
    std::istringstream numbers{std::string(nextLine())};
    for (double& n : rig.variables.numbers) {
      float f = 0;
      numbers >> f;
      // The program's numeric variables are singles: always finite.
      n = std::isfinite(f) ? f : 0.0;
    }
  }

  bool available = true;
  while (!rest.empty()) {
    const std::string_view line = nextLine();
    const char action = line.empty() ? '\0' : line[0];
    try {
      if (action == 'R') {
        rig.player.resetTonePlayer();
        FUZZ_REQUIRE(rig.player.settings() == vorna::ToneSettings{});
        FUZZ_REQUIRE(rig.queue.bytesInUse() == 0 && !rig.queue.playing());
      } else if (action == 'A') {
        available = !available;
        rig.queue.setGeneratorAvailable(available);
      } else {
        rig.player.playTones(line.substr(action == 'P' ? 1 : 0));
        // A foreground call returns only once the queue is no longer busy.
        if (rig.player.settings().playMode == 0) FUZZ_REQUIRE(!rig.queue.toneBusy());
      }
    } catch (const RuntimeError& e) {
      FUZZ_REQUIRE(allowedError(e));
    }
    checkState(rig);
  }
  rig.queue.silence();
  return 0;
}
