#pragma once
// The samples of a 16-bit mono WAV file as VORNA_AUDIO=wav:PATH writes
// it, read while the program may still be writing it: empty until the
// header is there; and a wait for the sounds it holds.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_analysis.h"

namespace vorna::test {

inline std::vector<std::int16_t> wavFileSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples;
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return samples;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      const std::size_t end = bytes.size() < at + 8 + size ? bytes.size() : at + 8 + size;
      samples.resize((end - at - 8) / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// The WAV is written in real time: waits (up to 20 s) until it holds
// `count` sounds and the last one has been followed by some silence.
inline bool waitForWavSounds(const std::string& path, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<std::int16_t> samples = wavFileSamples(path);
    const std::vector<SoundStretch> found = soundStretches(samples);
    if (found.size() >= count && samples.size() > found.back().start + found.back().length + 1000) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace vorna::test
