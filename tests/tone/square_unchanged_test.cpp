// The square wave, the quiz's timbre, rendered through the sample-clock
// driver exactly as before the other timbres came: the checksum of the
// samples was computed from the square-only driver and is kept here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tone/pitch_table.h"
#include "tone/sample_clock.h"

namespace vorna {
namespace {

// Notes over the whole range, legato changes, short and long rests, and a
// toneOff between ticks, set at their ticks.
std::uint64_t squareChecksum(SampleClockDriver& driver) {
  std::uint64_t tick = 0;
  driver.connect([&] {
    const std::uint64_t t = tick++;
    const int note = static_cast<int>(t / 29);
    const int within = static_cast<int>(t % 29);
    const int semitone = (note * 5) % semitonesPerOctave;
    const int octave = 1 + (note / 3) % 5;
    if (within == 0) driver.setTone(noteHertz(semitone, octave));
    if (within == 17 && note % 3 == 1) driver.setTone(noteHertz((semitone + 7) % 12, octave));
    if (within == 25 && note % 4 != 3) driver.setTone(silentPitch);
  });
  driver.startTicks();
  std::vector<std::int16_t> out(48000 * 12);
  std::size_t done = 0;
  std::size_t block = 1;
  while (done < out.size()) {
    const std::size_t n = std::min(block, out.size() - done);
    driver.render(out.data() + done, n);
    done += n;
    block = block * 5 % 613 + 1;
    if (done > 48000 * 11) driver.stopTicks();
    if (done > 48000 * 11 + 999 && done < 48000 * 11 + 1700) driver.toneOff();
  }
  // FNV-1a over the little-endian bytes of every sample.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::int16_t s : out) {
    const auto u = static_cast<std::uint16_t>(s);
    for (const std::uint8_t byte : {static_cast<std::uint8_t>(u & 0xFFu), static_cast<std::uint8_t>(u >> 8)}) {
      hash ^= byte;
      hash *= 0x100000001b3u;
    }
  }
  return hash;
}

TEST(SquareUnchanged, TheDriversSquareIsBitIdenticalToTheSquareOnlyDriver) {
  SampleClockDriver driver;
  EXPECT_EQ(squareChecksum(driver), 16194487930412364468u);
}

}  // namespace
}  // namespace vorna
