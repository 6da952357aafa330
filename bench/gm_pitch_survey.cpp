// Every General MIDI program of a SoundFont through the gm: timbre's
// instrument, at every note of the quiz's range (131 to 3951 Hz): the
// fundamental measured by the phase of its component (the tests' pitch
// measurement), in cents from the table's pitch, and its loudness (RMS
// over the note) against the square's. Prints one line per program (its
// worst notes) and, last, the programs within the bound. With --mix, only
// the programs that pass mix's own measurement (the one its cache file
// keeps, platform/audio/gm_mix_programs).
// Usage: gm_pitch_survey [SOUNDFONT] [--notes | --mix]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/gm_instrument.h"
#include "platform/audio/gm_mix_programs.h"
#include "platform/audio/sound_font.h"
#include "support/audio_analysis.h"
#include "tone/pitch_table.h"
#include "tone/timbre_synth.h"

int main(int argc, char** argv) {
  using namespace vorna;
  constexpr unsigned rate = 48000;
  constexpr std::size_t lead = 1000;
  constexpr std::size_t length = 262 * 80;  // the quiz's note
  constexpr std::size_t skip = 2400;        // the attack, 50 ms
  constexpr double bound = 3.0;
  std::optional<std::string> named;
  bool notes = false;
  bool mix = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--notes") == 0) {
      notes = true;
    } else if (std::strcmp(argv[i], "--mix") == 0) {
      mix = true;
    } else {
      named = argv[i];
    }
  }
  const FluidLibraryResult& library = fluidLibrary();
  if (library.library == nullptr) {
    std::fprintf(stderr, "%s\n", library.error.c_str());
    return 1;
  }
  const SoundFontResult font = findSoundFont(named);
  if (!font.path) {
    std::fprintf(stderr, "%s\n", font.error.c_str());
    return 1;
  }
  if (mix) {
    std::printf("# %s: passing mix's measurement:", font.path->c_str());
    for (int program = lowestGmProgram; program <= highestGmProgram; ++program) {
      if (measureGmProgram(*library.library, *font.path, program, rate).passed) std::printf(" %d", program);
      std::fflush(stdout);
    }
    std::printf("\n");
    return 0;
  }
  std::printf("# %s: cents from the table's pitch, 131 to 3951 Hz\n", font.path->c_str());
  std::vector<int> within;
  std::vector<int> matched;  // also within 1 dB of the square at every note
  for (int program = lowestGmProgram; program <= highestGmProgram; ++program) {
    GmInstrumentResult gm = makeGmInstrument(*library.library, *font.path, program, rate);
    if (!gm.instrument) {
      std::printf("program %d: %s\n", program, gm.error.c_str());
      continue;
    }
    double worst = 0.0;
    double worstHz = 0.0;
    double quietest = 1e9;  // dB against the square
    double loudest = -1e9;
    for (int octave = 1; octave <= 5; ++octave) {
      for (int semitone = 0; semitone < semitonesPerOctave; ++semitone) {
        const double hz = noteHertz(semitone, octave);
        TimbreSynth synth(rate, Timbre::gm);
        synth.setInstrument(gm.instrument.get());
        std::vector<std::int16_t> out(lead + length);
        synth.render(out.data(), lead);
        synth.setFrequency(hz);
        synth.render(out.data() + lead, length);
        // Released and let die away (for 10 s at most), so that nothing of
        // it sounds under the next note.
        synth.setFrequency(0.0);
        std::vector<std::int16_t> tail(4800);
        for (int i = 0; i < 100 && !synth.quiet(); ++i) synth.render(tail.data(), tail.size());
        TimbreSynth square(rate, Timbre::square);
        std::vector<std::int16_t> reference(length);
        square.setFrequency(hz);
        square.render(reference.data(), length);
        const double db = test::rmsDb(out.data() + lead, length) - test::rmsDb(reference.data(), length);
        quietest = std::min(quietest, db);
        loudest = std::max(loudest, db);
        // Two windows, as the note's start and the measurement may fall:
        // a program of several detuned layers measures a little
        // differently in each.
        double cents = 0.0;
        for (const std::size_t from : {skip, 2 * skip}) {
          const double measured = test::phaseSlopeFrequency(out.data() + lead + from, length - from, rate, hz);
          const double c = measured > 0.0 ? test::centsBetween(measured, hz) : 1200.0;
          if (!(std::abs(c) <= std::abs(cents))) cents = c;
        }
        if (notes) std::printf("  program %d %5.0f Hz %+7.2f cents %+6.2f dB\n", program, hz, cents, db);
        if (!(std::abs(cents) <= worst)) {
          worst = std::abs(cents);
          worstHz = hz;
        }
      }
    }
    std::printf("program %3d: worst %6.2f cents at %4.0f Hz, loudness %+6.2f to %+6.2f dB\n", program, worst, worstHz,
                quietest, loudest);
    if (worst <= bound) within.push_back(program);
    if (worst <= bound && quietest >= -1.0 && loudest <= 1.0) matched.push_back(program);
  }
  std::printf("within %.0f cents:", bound);
  for (const int p : within) std::printf(" %d", p);
  std::printf("\nand within 1 dB of the square's loudness:");
  for (const int p : matched) std::printf(" %d", p);
  std::printf("\n");
  return 0;
}
