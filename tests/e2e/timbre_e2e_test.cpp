// The program in every timbre, heard through its WAV file: the opening's
// blips and the first question's note as long, as high and as loud as the
// square's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_analysis.h"
#include "support/draw_model.h"
#include "support/e2e_steps.h"
#include "support/faked_clock.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"
#include "support/wav_file.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::PtyTerminal;

constexpr double sampleRate = 48000.0;
constexpr std::size_t samplesPerTick = 80;

// The quiz with its clock at seconds 30, its tones to `wav`, in the
// environment's timbre.
PtyTerminal::Options quizAtSeconds30(const std::string& wav, const std::vector<std::string>& timbre) {
  PtyTerminal::Options o;
  o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=wav:" + wav};
  o.environment.insert(o.environment.end(), timbre.begin(), timbre.end());
  const auto clock = test::fakedClockEnvironment("@2026-01-01 12:00:30");
  if (clock) o.environment.insert(o.environment.end(), clock->begin(), clock->end());
  return o;
}

// From the opening: 5 questions of 3 notes, and the WAV's samples read
// again and again (it is written in real time) until `holdsTheNote` finds
// the first question's note in them, or for 20 s; then CTRL+C and the
// end, with status 0.
void pullTheFirstQuestionsNote(PtyTerminal& t, const std::string& wav,
                               const std::function<bool(const std::vector<std::int16_t>&)>& holdsTheNote,
                               std::vector<std::int16_t>& samples) {
  ASSERT_TRUE(t.waitForText(5, "出題数は?")) << t.dump();
  t.type("5\r3\r");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(13) == test::answerPrompt; })) << t.dump();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    samples = test::wavFileSamples(wav);
    if (holdsTheNote(samples)) break;
    std::this_thread::sleep_for(50ms);
  }
  t.type("\x03");
  const auto exit = test::pressKeysUntilExit(t);
  ASSERT_TRUE(exit && exit->exited) << t.dump();
  EXPECT_EQ(exit->status, 0);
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
      PtyTerminal t(quizAtSeconds30(wav, {"VORNA_TIMBRE=" + timbre}));
      // Seven blips and the note, and some silence after it.
      pullTheFirstQuestionsNote(
          t, wav,
          [&](const std::vector<std::int16_t>& heard) {
            stretches = test::soundStretches(heard, 1000, 20);
            return stretches.size() >= 8 && heard.size() > stretches[7].start + stretches[7].length + 1000;
          },
          samples);
    }
    std::filesystem::remove(wav);
    if (HasFatalFailure()) return;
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

// The first sample of the last 5 ms frame louder than -40 dBFS after at
// least 100 ms of frames quieter than that; 0 when there is none.
std::size_t lastOnsetAfterSilence(const std::vector<std::int16_t>& samples) {
  constexpr std::size_t frame = 240;
  constexpr double loud = 328.0;  // -40 dBFS RMS
  std::size_t quietFrames = 0;
  std::size_t onset = 0;
  for (std::size_t at = 0; at + frame <= samples.size(); at += frame) {
    double sum = 0.0;
    for (std::size_t i = at; i < at + frame; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    if (std::sqrt(sum / frame) < loud) {
      ++quietFrames;
      continue;
    }
    if (quietFrames >= 20) {
      onset = at;
      for (std::size_t i = at; i < at + frame; ++i) {
        if (std::abs(samples[i]) > 32) {
          onset = i;
          break;
        }
      }
    }
    quietFrames = 0;
  }
  return onset;
}

TEST(TimbreEndToEnd, GmPlaysTheQuestionsNoteInTuneAndAsLoudAsTheSquareThroughFluidSynth) {
  // TimGM6mb's fingered bass, and its acoustic grand piano, whose attack
  // the limiter holds under full scale (the timgm6mb-soundfont and
  // libfluidsynth3 packages of the test dependencies); skipped without
  // them.
  const char* font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "TimGM6mb.sf2 (timgm6mb-soundfont) is not installed";
#ifdef __SANITIZE_THREAD__
  // Under ThreadSanitizer the program runs so slowly that the opening's
  // blips come out just before the question's note instead of a second
  // and more ahead, their long releases sounding under it and no silence
  // left between: measured there, the note's pitch varies from run to run
  // (1.6 to 3.05 cents) and its loudness by 2 dB, what is measured no
  // longer the note alone. Its pitch and loudness are held on the other
  // builds.
  GTEST_SKIP() << "the note through FluidSynth is measured on the builds without ThreadSanitizer";
#endif
  // The quiz seeds its draws from the clock's seconds when it starts: 30,
  // or a second or more later where loading the SoundFont took long (a
  // busy machine). The question's note for each of those seconds.
  std::vector<int> questions;
  for (int second = 30; second < 36; ++second) {
    test::Draws draws(test::Draws::seededFromSeconds(second, 0));
    for (int i = 0; i < 7; ++i) draws.blip();
    questions.push_back(draws.question(3.0f).hz());
  }
  for (const int program : {34, 1}) {
    SCOPED_TRACE("gm:" + std::to_string(program));
    const std::string wav = test::tempPath("timbre_e2e", "gm.wav");
    std::vector<std::int16_t> samples;
    std::size_t onset = 0;
    {
      PtyTerminal t(
          quizAtSeconds30(wav, {"VORNA_TIMBRE=gm:" + std::to_string(program), std::string("VORNA_SOUNDFONT=") + font}));
      if (t.waitExit(2s)) {
        std::filesystem::remove(wav);
        if (t.output().find("libfluidsynth3") != std::string::npos) GTEST_SKIP() << t.output();
        FAIL() << t.output();
      }
      // The last start of a sound after 100 ms of silence (an instrument's
      // release is long, its wave near zero for many samples: no stretches
      // of sound by level), past the opening's seven short blips (half a
      // second from the first sound, where a long release joins them into
      // one), and the note's 262 ticks after it.
      pullTheFirstQuestionsNote(
          t, wav,
          [&](const std::vector<std::int16_t>& heard) {
            onset = lastOnsetAfterSilence(heard);
            const auto first =
                std::find_if(heard.begin(), heard.end(), [](std::int16_t v) { return std::abs(v) > 32; });
            const auto blipsEnd = static_cast<std::size_t>(first - heard.begin()) + 24000;
            return onset > blipsEnd && heard.size() > onset + 262 * samplesPerTick + 4800;
          },
          samples);
    }
    std::filesystem::remove(wav);
    if (HasFatalFailure()) return;
    ASSERT_GT(onset, 0u);
    ASSERT_GE(samples.size(), onset + 262 * samplesPerTick);
    // Past the attack, to the end of its ticks.
    const std::size_t from = onset + 2400;
    // The note of the second whose question it is nearest (measured at a
    // wrong second's note, an instrument's partial would be near it, but
    // its fundamental nearer its own).
    int question = questions.front();
    double hz = 0.0;
    for (const int candidate : questions) {
      const double at =
          test::phaseSlopeFrequency(samples.data() + from, 262 * samplesPerTick - 2400, sampleRate, candidate);
      if (hz == 0.0 || std::abs(test::centsBetween(at, candidate)) < std::abs(test::centsBetween(hz, question))) {
        question = candidate;
        hz = at;
      }
    }
    EXPECT_LT(std::abs(test::centsBetween(hz, question)), 3.0) << hz << " Hz, want " << question;
    // Over its ticks as loud as the square's -12 dBFS, and never clipped.
    const double rmsDbfs = test::rmsDb(samples.data() + onset, 262 * samplesPerTick) - 20.0 * std::log10(32768.0);
    EXPECT_NEAR(rmsDbfs, -12.0, 1.0);
    int peak = 0;
    for (const std::int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LT(peak, 32767);
  }
}

}  // namespace
}  // namespace vorna
