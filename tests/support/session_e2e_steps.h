#pragma once
// What the end-to-end tests of the training and the pitch test share: the
// pitch of a sound in the session's WAV file, the lines and tab-separated
// fields of the history it wrote, and the two ways out of a session (the
// end screen's key, CTRL+C's *Break*).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"

namespace vorna::test {

inline constexpr double sessionSampleRate = 48000.0;

// The frequency of one sound of the WAV, its attack and release left out;
// 0 for a sound too short to tell.
inline double frequencyOfSound(const std::vector<std::int16_t>& samples, const SoundStretch& s) {
  const std::size_t margin = 200;
  if (s.length <= 3 * margin) return 0.0;
  return fittedFrequency(samples.data() + s.start + margin, s.length - 2 * margin, sessionSampleRate);
}

// Semitones above middle C (261.63 Hz) of a sound, to the nearest; -1000
// for a sound too short to tell.
inline int semitonesOfSound(const std::vector<std::int16_t>& samples, const SoundStretch& s) {
  const double hz = frequencyOfSound(samples, s);
  if (hz <= 0.0) return -1000;
  return static_cast<int>(std::lround(12.0 * std::log2(hz / 261.6256)));
}

// The lines of a file without their line ends.
inline std::vector<std::string> linesOfFile(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = readFile(path);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// At the end screen: a key ends the program, with status 0.
inline void endWithAKey(PtyTerminal& t) {
  t.type("x");
  const std::optional<ExitResult> end = t.waitExit(std::chrono::seconds(10));
  ASSERT_TRUE(end.has_value()) << screenText(t);
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
}

// CTRL+C at a prompt: the quiz's *Break*, then its closing prompt's keys
// until the program ends, with status 0.
inline void breakWithCtrlC(PtyTerminal& t) {
  t.type("\x03");
  ASSERT_TRUE(t.waitFor([&] { return screenText(t).find("*Break*") != std::string::npos; })) << screenText(t);
  const std::optional<ExitResult> end = pressKeysUntilExit(t);
  ASSERT_TRUE(end.has_value()) << screenText(t);
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 0);
}

}  // namespace vorna::test
