// The screen in step with the sound that is heard: a whole quiz through
// the private sound server (natively, and through ALSA's pulse plugin),
// the sink's monitor recorded with the time each part of it came and the
// pseudo-terminal's screen watched with the time each change came. Each
// answer prompt and each blanking of the answer row follows the point of
// the sound the quiz's flow passed just before it (the end of a play's
// foreground wait, or its first note when the queue was idle), and must
// show within 20 ms of the moment that point is heard.
//
// When a sample is heard: the recorder's file grows as the monitor's
// samples come, late but never early, so the earliest (time - samples /
// rate) over its growth is the time its sample 0 was mixed; a sample is
// heard the sink's own latency after it is mixed (what a device would
// still have in its buffer; pactl tells it).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_analysis.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/pulse_server.h"
#include "support/quiz_texts.h"
#include "support/sound_servers.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::answerPrompt;
using test::PtyTerminal;
using test::PulseServer;
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;

double seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Watches the recorder's file grow: the earliest time - samples / rate.
class RecordingClock {
 public:
  explicit RecordingClock(std::filesystem::path path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        std::error_code e;
        const auto size = std::filesystem::file_size(path_, e);
        const double now = seconds(Clock::now());
        if (!e && size > 0) {
          const double zero = now - static_cast<double>(size / 2) / rate;
          double seen = zero_.load();
          while (zero < seen && !zero_.compare_exchange_weak(seen, zero)) {
          }
        }
        std::this_thread::sleep_for(500us);
      }
    });
  }
  ~RecordingClock() {
    stop_ = true;
    thread_.join();
  }
  // The time sample n was mixed.
  double mixedAt(std::size_t n) const { return zero_.load() + static_cast<double>(n) / rate; }

 private:
  std::filesystem::path path_;
  std::atomic<double> zero_{1e300};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The sink's latency as pactl tells it, in seconds (0 when it does not).
double sinkLatency(PulseServer& server) {
  const std::string sinks = server.clientOutput({"pactl", "list", "sinks"});
  std::smatch m;
  if (std::regex_search(sinks, m, std::regex("Latency: ([0-9]+) usec"))) return std::stod(m[1]) / 1e6;
  return 0.0;
}

struct ScreenTimes {
  std::vector<double> prompts;        // each question's prompt shown
  std::vector<double> blanks;         // the answer row blanked after questions 1..4
  std::vector<double> verdictDelays;  // from Enter to the verdict
};

// Five questions of two notes, answered at once.
ScreenTimes playQuiz(PtyTerminal& t, double& latency, PulseServer& server) {
  ScreenTimes times;
  EXPECT_TRUE(t.waitForText(5, test::questionCountPrompt)) << t.dump();
  t.type("5\r");
  EXPECT_TRUE(t.waitForText(6, test::noteCountPrompt)) << t.dump();
  t.type("2\r");
  for (int q = 1; q <= 5; ++q) {
    if (!t.waitFor([&] { return t.rowText(13) == answerPrompt; })) {
      ADD_FAILURE() << "question " << q << "\n" << t.dump();
      return times;
    }
    times.prompts.push_back(seconds(Clock::now()));
    if (q == 2) latency = sinkLatency(server);  // while the stream plays
    const double typed = seconds(Clock::now());
    t.type("C\r");
    EXPECT_TRUE(t.waitFor([&] { return t.rowText(13).size() > answerPrompt.size() + 2; })) << t.dump();
    times.verdictDelays.push_back(seconds(Clock::now()) - typed);
    if (q == 5) break;
    EXPECT_TRUE(t.waitFor([&] { return t.rowText(13).empty() || t.rowText(13) == answerPrompt; }, 10s)) << t.dump();
    times.blanks.push_back(seconds(Clock::now()));
  }
  EXPECT_TRUE(t.waitFor([&] { return test::screenText(t).find(test::continuePrompt) != std::string::npos; }))
      << t.dump();
  return times;
}

std::string distribution(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::ostringstream s;
  s.precision(1);
  s << std::fixed << "min " << ms.front() << " median " << ms[ms.size() / 2] << " max " << ms.back() << " ms (n "
    << ms.size() << ")";
  return s.str();
}

struct Path {
  const char* name;
  std::vector<std::string> environment;
};

class HeardInStep : public ::testing::TestWithParam<test::SoundServerKind> {};

INSTANTIATE_TEST_SUITE_P(, HeardInStep, test::eachSoundServer(), test::soundServerTestName);

TEST_P(HeardInStep, EveryPromptAndBlankShowsWithinTwentyMillisecondsOfItsNoteHeard) {
  PulseServer server(GetParam());
  std::string why;
  if (!server.start(why)) GTEST_SKIP() << server.name() << " cannot start here: " << why;
  const std::vector<Path> paths = {
      {"native", {"VORNA_AUDIO=pulse"}},
      {"ALSA's pulse plugin", {"VORNA_AUDIO=alsa:" + PulseServer::alsaDevice()}},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    ASSERT_TRUE(server.startRecordingAndWait());
    ScreenTimes screen;
    double latency = 0.0;
    std::vector<std::int16_t> recorded;
    {
      RecordingClock clock(server.recordingPath());
      {
        PtyTerminal::Options o;
        o.environment = path.environment;
        o.environment.push_back("VORNA_UNIT_US=0");
        o.environment.push_back("PULSE_SERVER=" + server.address());
        PtyTerminal t(o);
        screen = playQuiz(t, latency, server);
        t.waitFor([] { return false; }, 1s);  // the last note plays out
        t.type("n");
        ASSERT_TRUE(t.waitExit(30s).has_value()) << t.dump();
      }
      recorded = server.stopRecording();
      // The notes: 262 ticks of sound each; the opening's blips are shorter.
      constexpr std::size_t noteSamples = 262 * 80;
      std::vector<test::SoundStretch> notes;
      for (const test::SoundStretch& s : test::soundStretches(recorded)) {
        if (s.length > noteSamples / 2) notes.push_back(s);
      }
      ASSERT_EQ(notes.size(), 5u + 4u * 4u);
      ASSERT_EQ(screen.prompts.size(), 5u);
      ASSERT_EQ(screen.blanks.size(), 4u);
      auto heard = [&](std::size_t sample) { return clock.mixedAt(sample) + latency; };
      // A foreground wait ends in the note's last sounding tick.
      auto endOf = [&](std::size_t k) { return heard(notes[k].start + notes[k].length - 80); };
      std::vector<double> offsets;
      // The first prompt follows the first question's note from an idle
      // queue: its first sample. Later prompts follow the wait for the
      // last interference note before them; each blank, the wait that
      // queued the fourth interference note, which ended with the third.
      // Should the first tick take that note before the play's wait looks
      // (the audio thread wakes at once), the queue is busy and the wait
      // ends with the note's last tick instead: the point passed is then
      // its end. Whichever of the two the quiz's flow took is the nearer.
      const double fromStart = (screen.prompts[0] - heard(notes[0].start)) * 1000;
      const double fromEnd = (screen.prompts[0] - endOf(0)) * 1000;
      offsets.push_back(std::abs(fromStart) <= std::abs(fromEnd) ? fromStart : fromEnd);
      for (std::size_t q = 2; q <= 5; ++q) offsets.push_back((screen.prompts[q - 1] - endOf(5 * (q - 1) - 1)) * 1000);
      for (std::size_t q = 1; q <= 4; ++q) offsets.push_back((screen.blanks[q - 1] - endOf(5 * q - 2)) * 1000);
      for (std::size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_LE(std::abs(offsets[i]), 20.0)
            << "screen event " << i << " (0-4 prompts, 5-8 blanks), of " << ::testing::PrintToString(offsets);
      }
      // The verdict follows a key, not a note: it is not held.
      for (double d : screen.verdictDelays) EXPECT_LT(d * 1000, 20.0) << "a verdict held back";
      std::cout << "[ figures  ] " << server.name() << ", " << path.name << ": screen minus heard "
                << distribution(offsets) << "; sink latency " << latency * 1000 << " ms; verdict after Enter "
                << distribution([&] {
                     std::vector<double> v;
                     for (double d : screen.verdictDelays) v.push_back(d * 1000);
                     return v;
                   }())
                << "\n";
    }
  }
}

}  // namespace
}  // namespace vorna
