// The program in every timbre, heard through its WAV file: the opening's
// blips and the first question's note as long, as high and as loud as the
// square's.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_analysis.h"
#include "support/draw_model.h"
#include "support/e2e_steps.h"
#include "support/faked_clock.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::PtyTerminal;

constexpr double sampleRate = 48000.0;
constexpr std::size_t samplesPerTick = 80;

std::vector<std::int16_t> wavSamples(const std::string& path) {
  const std::string bytes = test::readFile(path);
  std::vector<std::int16_t> samples;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      const std::size_t end = std::min(bytes.size(), at + 8 + size);
      samples.resize((end - at - 8) / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

TEST(TimbreEndToEnd, EveryTimbreSoundsTheQuizsNotesInTuneAndAsLoudAsTheSquare) {
  // The clock's seconds 30: seven blips at the opening, then the first
  // question's note (the quiz area's driver tests compute the draws).
  test::Draws draws(test::Draws::seededFromSeconds(30, 0));
  for (int i = 0; i < 7; ++i) draws.blip();
  const int question = draws.question(3.0f).hz();

  for (const std::string timbre : {"square", "sine", "triangle", "sawtooth", "pluck", "piano", "mix"}) {
    SCOPED_TRACE(timbre);
    const std::string wav = test::tempPath("timbre_e2e", timbre + ".wav");
    std::vector<test::SoundStretch> stretches;
    std::vector<std::int16_t> samples;
    {
      PtyTerminal::Options o;
      o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=wav:" + wav, "VORNA_TIMBRE=" + timbre};
      const auto clock = test::fakedClockEnvironment("@2026-01-01 12:00:30");
      if (clock) o.environment.insert(o.environment.end(), clock->begin(), clock->end());
      PtyTerminal t(o);
      ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
      t.type("5\r3\r");
      ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == test::answerPrompt; })) << t.dump();
      // The WAV is written in real time: until the question's note is in it.
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (std::chrono::steady_clock::now() < deadline) {
        samples = wavSamples(wav);
        stretches = test::soundStretches(samples, 1000, 20);
        if (stretches.size() >= 8 && samples.size() > stretches[7].start + stretches[7].length + 1000) break;
        std::this_thread::sleep_for(50ms);
      }
      t.type("\x03");
      const auto exit = test::pressKeysUntilExit(t);
      ASSERT_TRUE(exit && exit->exited) << t.dump();
      EXPECT_EQ(exit->status, 0);
    }
    std::filesystem::remove(wav);
    ASSERT_GE(stretches.size(), 8u);

    // Lengths between the attack's and the release's middles: within a few
    // ms of the ticks (the square's band-limited edges blur a few samples).
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t ticks = k < 7 ? 15 : 262;
      EXPECT_NEAR(static_cast<double>(stretches[k].length), static_cast<double>(ticks * samplesPerTick), 100.0)
          << "sound " << k;
    }
    const test::SoundStretch& note = stretches[7];
    const std::size_t margin = 200;
    const double hz =
        test::phaseSlopeFrequency(samples.data() + note.start + margin, note.length - 2 * margin, sampleRate, question);
    EXPECT_LT(std::abs(test::centsBetween(hz, question)), 0.1) << hz << " Hz, want " << question;
    double sum = 0.0;
    for (std::size_t i = note.start; i < note.start + note.length; ++i)
      sum += static_cast<double>(samples[i]) * samples[i];
    const double rmsDbfs = 10.0 * std::log10(sum / static_cast<double>(note.length)) - 20.0 * std::log10(32768.0);
    EXPECT_NEAR(rmsDbfs, -12.0, 1.0);
  }
}

}  // namespace
}  // namespace vorna
