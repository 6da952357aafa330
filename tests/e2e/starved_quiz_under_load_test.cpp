// A whole quiz through the real program while its main thread is starved:
// the whole process is pinned to one CPU that three busy loops, started
// and stopped by the test, share with it. The interference notes are
// foreground calls one after another; however late the main thread comes
// back from each, every one of them starts 299 ticks after the one before
// in the WAV, as without the load.

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/audio_analysis.h"
#include "support/busy_loops.h"
#include "support/pty_terminal.h"
#include "support/quiz_texts.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t samplesPerTick = 80;

// The last CPU this test may run on.
int lastAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  int last = -1;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) last = c;
  }
  return last;
}

std::vector<std::int16_t> wavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples;
  if (bytes.size() < 44) return samples;
  samples.resize((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// The tally line's questions so far (OK plus MISS), 0 while there is none.
int questionsTallied(const PtyTerminal& t) {
  const std::string row = t.rowText(23);
  int ok = 0;
  int miss = 0;
  if (std::sscanf(row.c_str(), " OK: %d MISS: %d", &ok, &miss) != 2) return 0;
  return ok + miss;
}

TEST(StarvedQuiz, EveryInterferenceNoteStarts299TicksAfterTheOneBefore) {
  const int cpu = lastAllowedCpu();
  ASSERT_GE(cpu, 0);
  const std::string wav =
      (std::filesystem::temp_directory_path() / ("vorna_starved_" + std::to_string(::getpid()) + ".wav")).string();
  constexpr int questions = 5;  // the fewest the quiz takes
  {
    BusyLoops busy(3, cpu);
    ASSERT_EQ(busy.size(), 3u);
    PtyTerminal::Options o;
    o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=wav:" + wav};
    o.wrapper = {"taskset", "-c", std::to_string(cpu)};
    PtyTerminal t(o);
    // A prompt is up once its cursor shows after it.
    const auto prompt = [&](int row, const std::string& text) {
      return t.waitFor([&] { return t.rowText(row) == text && t.cursorRow() == row && t.cursorVisible(); }, 30s);
    };
    ASSERT_TRUE(prompt(5, "出題数は?")) << t.dump();
    t.type(std::to_string(questions) + "\r");
    ASSERT_TRUE(prompt(6, "出音数(2 から 12まで)は?")) << t.dump();
    t.type("2\r");
    for (int q = 0; q < questions; ++q) {
      ASSERT_TRUE(t.waitFor(
          [&] {
            return t.rowText(13) == answerPrompt && t.cursorRow() == 13 && t.cursorVisible() &&
                   questionsTallied(t) == q;
          },
          30s))
          << "question " << q + 1 << "\n"
          << t.dump();
      t.type("c\r");
      if (q + 1 < questions) {
        ASSERT_TRUE(t.waitFor([&] { return questionsTallied(t) == q + 1; }, 30s)) << t.dump();
      }
    }
    ASSERT_TRUE(t.waitForText(18, "つづけますか？", 30s)) << t.dump();
    // The last question's note plays on while the results come up.
    std::this_thread::sleep_for(1s);
    t.type("n");
    const auto exit = t.waitExit();
    ASSERT_TRUE(exit && exit->exited) << t.dump();
    EXPECT_EQ(exit->status, 0);
  }

  // The notes of 262 ticks (the blips of the opening are shorter): each
  // question's, then four interference notes after each answer but the
  // last.
  const std::vector<std::int16_t> samples = wavSamples(wav);
  std::vector<std::size_t> starts;
  std::string seen;
  for (const SoundStretch& s : soundStretches(samples)) {
    seen += std::to_string(s.start) + "+" + std::to_string(s.length) + "\n";
    if (s.length > 200 * samplesPerTick) starts.push_back(s.start);
  }
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(questions + 4 * (questions - 1))) << seen;
  for (int q = 0; q + 1 < questions; ++q) {
    const std::size_t first = static_cast<std::size_t>(5 * q + 1);
    for (std::size_t k = first; k + 1 < first + 4; ++k) {
      EXPECT_EQ(starts[k + 1] - starts[k], 299 * samplesPerTick)
          << "after question " << q + 1 << ", note " << k - first + 1;
    }
  }
  std::filesystem::remove(wav);
}

}  // namespace
}  // namespace vorna::test
