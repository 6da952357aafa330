// A training session starts from a long history in flat memory: a million
// training trials, generated here, take no more than a thousand do (peak
// resident memory of the program's own process, from wait4 in the small
// peak_memory parent), and the session says it starts from every one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/e2e_steps.h"
#include "support/pty_terminal.h"

namespace vorna::test {
namespace {

using namespace std::chrono_literals;

// `trials` training records in sessions of 40, every eighth answer wrong
// (as the next note of those in play), the notes in play growing to 12.
void writeTrainingHistory(const std::string& path, int trials) {
  static const char* const names[] = {"C", "A", "F", "B", "E", "G", "D", "F#", "C#", "G#", "A#", "D#"};
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\tmode\tresponse_ms\treplays\tsemitones\n",
             f);
  for (int i = 0; i < trials; ++i) {
    const int session = i / 40;
    const int notes = 2 + std::min(10, session / 50);
    const int place = i % notes;
    const bool right = i % 8 != 0;
    std::fprintf(f, "2020-%02d-%02d\t10:%02d:00\t\t%d\t%d\t%s\t%d\t%s\t%s\ttrain\t%d\t0\t%s\n", 1 + (session / 28) % 12,
                 1 + session % 28, session % 60, notes, i % 40 + 1, names[place], 1 + i % 5,
                 names[right ? place : (place + 1) % notes], right ? "right" : "wrong", 800 + i % 900,
                 right ? "0" : "+1");
  }
  ASSERT_EQ(std::fclose(f), 0);
}

struct StartRun {
  bool started = false;  // the session said how many trials it starts from
  long peakKib = 0;
  int status = -1;
};

// `vorna --train` over the history in a pty, run from the peak_memory
// helper (its screen back on the terminal): ended with Q and a key once its
// first prompt is up.
StartRun trainingOver(const std::string& history, int trials) {
  const std::string peak = tempPath("training_memory", "peak.txt");
  PtyTerminal::Options o;
  o.environment = {"VORNA_UNIT_US=0", "VORNA_AUDIO=null", "VORNA_HISTORY=" + history};
#ifdef VORNA_SANITIZED
  // AddressSanitizer keeps freed memory in quarantine, so a run's peak
  // grows with what it has ever allocated: without it, the peak is what
  // the program holds.
  o.environment.push_back("ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
#endif
  o.wrapper = {VORNA_PEAK_MEMORY, "sh", "-c", "exec \"$0\" --train >/dev/tty"};
  o.stdoutFile = peak;
  StartRun run;
  {
    PtyTerminal t(o);
    if (t.waitForText(13, "音階は ?", 60s)) {
      run.started = screenText(t).find("記録から再開: 練習 " + std::to_string(trials) + " 回") != std::string::npos;
      EXPECT_TRUE(run.started) << screenText(t);
      t.type("Q\r");
      EXPECT_TRUE(t.waitForText(1, "トレーニング結果")) << screenText(t);
    } else {
      ADD_FAILURE() << screenText(t);
    }
    EXPECT_TRUE(pressKeysUntilExit(t).has_value());
  }
  std::istringstream figures(readFile(peak));
  figures >> run.peakKib >> run.status;
  std::filesystem::remove(peak);
  return run;
}

TEST(TrainingMemory, AMillionTrialsInFlatMemory) {
  const std::string small = tempPath("training_memory", "small.tsv");
  const std::string large = tempPath("training_memory", "large.tsv");
  writeTrainingHistory(small, 1000);
  writeTrainingHistory(large, 1000000);
  const StartRun few = trainingOver(small, 1000);
  const StartRun many = trainingOver(large, 1000000);
  std::filesystem::remove(small);
  std::filesystem::remove(large);
  ASSERT_TRUE(few.started);
  ASSERT_TRUE(many.started);
  EXPECT_EQ(few.status, 0);
  EXPECT_EQ(many.status, 0);
  ASSERT_GT(few.peakKib, 0);
  // Whatever the file's length (50 MB here): no more than 2 MiB beside a
  // thousand trials' peak.
  EXPECT_LT(many.peakKib, few.peakKib + 2048) << few.peakKib << " KiB for 1000 trials";
  RecordProperty("peak_kib_1000", static_cast<int>(few.peakKib));
  RecordProperty("peak_kib_1000000", static_cast<int>(many.peakKib));
}

}  // namespace
}  // namespace vorna::test
