#include "support/screen_sync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "support/audio_analysis.h"
#include "support/e2e_steps.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;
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

double sinkLatency(PulseServer& server) {
  const std::string sinks = server.clientOutput({"pactl", "list", "sinks"});
  std::smatch m;
  if (std::regex_search(sinks, m, std::regex("Latency: ([0-9]+) usec"))) return std::stod(m[1]) / 1e6;
  return 0.0;
}

struct ScreenTimes {
  std::vector<double> prompts;  // each question's prompt shown
  std::vector<double> blanks;   // the answer row blanked after questions 1..4
  std::vector<double> verdictDelays;
};

std::string playQuiz(PtyTerminal& t, PulseServer& server, ScreenTimes& times, double& latency) {
  if (!t.waitForText(5, questionCountPrompt)) return "no question count prompt\n" + t.dump();
  t.type("5\r");
  if (!t.waitForText(6, noteCountPrompt)) return "no note count prompt\n" + t.dump();
  t.type("2\r");
  for (int q = 1; q <= 5; ++q) {
    if (!t.waitFor([&] { return t.rowText(13) == answerPrompt; })) {
      return "no prompt for question " + std::to_string(q) + "\n" + t.dump();
    }
    const double shown = seconds(Clock::now());
    times.prompts.push_back(shown);
    t.type("C\r");
    if (!t.waitFor([&] { return t.rowText(13).size() > answerPrompt.size() + 2; })) return "no verdict\n" + t.dump();
    times.verdictDelays.push_back(seconds(Clock::now()) - shown);
    if (q == 2) latency = sinkLatency(server);  // while the stream plays
    if (q == 5) break;
    if (!t.waitFor([&] { return t.rowText(13).empty() || t.rowText(13) == answerPrompt; }, 10s)) {
      return "the answer row is not blanked\n" + t.dump();
    }
    times.blanks.push_back(seconds(Clock::now()));
  }
  if (!t.waitFor([&] { return screenText(t).find(continuePrompt) != std::string::npos; })) {
    return "no continue prompt\n" + t.dump();
  }
  return {};
}

}  // namespace

ScreenSync measureScreenSync(PulseServer& server, const std::vector<std::string>& environment) {
  ScreenSync result;
  if (!server.startRecordingAndWait()) {
    result.failure = "the monitor cannot be recorded";
    return result;
  }
  ScreenTimes screen;
  double latency = 0.0;
  RecordingClock clock(server.recordingPath());
  {
    PtyTerminal::Options o;
    o.environment = environment;
    o.environment.push_back("VORNA_UNIT_US=0");
    o.environment.push_back("PULSE_SERVER=" + server.address());
    PtyTerminal t(o);
    result.failure = playQuiz(t, server, screen, latency);
    t.waitFor([] { return false; }, 1s);  // the last note plays out
    t.type("n");
    if (!t.waitExit(30s) && result.failure.empty()) result.failure = "the program hangs\n" + t.dump();
  }
  const std::vector<std::int16_t> recorded = server.stopRecording();
  if (!result.failure.empty()) return result;
  // The notes: 262 ticks of sound each; the opening's blips are shorter.
  constexpr std::size_t noteSamples = 262 * 80;
  std::vector<SoundStretch> notes;
  for (const SoundStretch& s : soundStretches(recorded)) {
    if (s.length > noteSamples / 2) notes.push_back(s);
  }
  if (notes.size() != 5u + 4u * 4u) {
    result.failure = "recorded " + std::to_string(notes.size()) + " notes, not 21";
    return result;
  }
  auto heard = [&](std::size_t sample) { return clock.mixedAt(sample) + latency; };
  // A foreground wait ends in the note's last sounding tick.
  auto endOf = [&](std::size_t k) { return heard(notes[k].start + notes[k].length - 80); };
  // The first prompt follows the first question's note from an idle
  // queue: its first sample (the call returns at once, however soon the
  // first tick takes the note). Later prompts follow the wait for the last
  // interference note before them; each blank, the wait that queued the
  // fourth interference note, which ended with the third.
  result.offsetsMs.push_back((screen.prompts[0] - heard(notes[0].start)) * 1000);
  for (std::size_t q = 2; q <= 5; ++q) {
    result.offsetsMs.push_back((screen.prompts[q - 1] - endOf(5 * (q - 1) - 1)) * 1000);
  }
  for (std::size_t q = 1; q <= 4; ++q) result.offsetsMs.push_back((screen.blanks[q - 1] - endOf(5 * q - 2)) * 1000);
  for (double d : screen.verdictDelays) result.verdictMs.push_back(d * 1000);
  result.sinkLatencyMs = latency * 1000;
  return result;
}

std::string distributionText(std::vector<double> ms) {
  if (ms.empty()) return "none";
  std::sort(ms.begin(), ms.end());
  std::ostringstream s;
  s.precision(1);
  s << std::fixed << "min " << ms.front() << " median " << ms[ms.size() / 2] << " max " << ms.back() << " ms (n "
    << ms.size() << ")";
  return s.str();
}

}  // namespace vorna::test
