// The progress report reads a long history in flat memory: a million
// questions, generated here, take no more than a thousand do (peak resident
// memory of the program's own process, from wait4 in a small parent), and
// the report counts every one of them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e_steps.h"

namespace vorna::test {
namespace {

// `questions` records in quizzes of 20, two a day from 2019-03-01, every
// eighth answer wrong, all notes and octaves in turn.
void writeHistory(const std::string& path, int questions) {
  static const char* const names[] = {"C", "F", "A", "B", "D", "E", "G", "C#", "F#", "G#", "A#", "D#"};
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n", f);
  int year = 2019, month = 3, day = 1;
  for (int i = 0; i < questions; ++i) {
    const int quiz = i / 20;
    if (i > 0 && i % 40 == 0 && ++day > 28) {
      day = 1;
      if (++month > 12) month = 1, ++year;
    }
    const int note = (i * 7) % 12;
    const bool right = i % 8 != 0;
    std::fprintf(f, "%04d-%02d-%02d\t%s\t5\t12\t%d\t%s\t%d\t%s\t%s\n", year, month, day,
                 quiz % 2 == 0 ? "08:15:00" : "21:40:00", i % 20 + 1, names[note], 1 + i % 5,
                 right ? names[note] : names[(note + 1) % 12], right ? "right" : "wrong");
  }
  ASSERT_EQ(std::fclose(f), 0);
}

struct ReportRun {
  int status = -1;
  long peakKib = 0;
  std::string out;
};

// `vorna --progress` over the history, run from the small peak_memory
// helper: its peak memory as wait4 tells it, and its report.
ReportRun progressOver(const std::string& history) {
  const std::string out = tempPath("memory", "report.txt");
  const std::string peak = tempPath("memory", "peak.txt");
  const std::string command = "VORNA_HISTORY='" + history + "' LANG=C '" + VORNA_PEAK_MEMORY +
                              "' sh -c 'exec \"$0\" --progress >\"$1\"' '" + VORNA_BINARY + "' '" + out + "' >'" +
                              peak + "'";
  ReportRun run;
  if (std::system(command.c_str()) == 0) {
    std::istringstream figures(readFile(peak));
    figures >> run.peakKib >> run.status;
  }
  run.out = readFile(out);
  std::filesystem::remove(out);
  std::filesystem::remove(peak);
  return run;
}

TEST(ProgressMemory, AMillionQuestionsInFlatMemory) {
  const std::string small = tempPath("memory", "small.tsv");
  const std::string large = tempPath("memory", "large.tsv");
  writeHistory(small, 1000);
  writeHistory(large, 1000000);
  const ReportRun few = progressOver(small);
  const ReportRun many = progressOver(large);
  std::filesystem::remove(small);
  std::filesystem::remove(large);
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  EXPECT_EQ(few.out.rfind("練習の記録: 50 回 1000 問", 0), 0u) << few.out;
  EXPECT_EQ(many.out.rfind("練習の記録: 50000 回 1000000 問", 0), 0u) << many.out;
  // Whatever the file's length: no more than 2 MiB beside a thousand
  // questions' peak, and under 16 MiB in all (the sanitizers' own
  // allocator and shadow memory add their share to any run's peak, so
  // there the flatness alone is held).
  EXPECT_LT(many.peakKib, few.peakKib + 2048) << few.peakKib << " KiB for 1000 questions";
#ifndef VORNA_SANITIZED
  EXPECT_LT(many.peakKib, 16 * 1024);
#endif
  RecordProperty("peak_kib_1000", static_cast<int>(few.peakKib));
  RecordProperty("peak_kib_1000000", static_cast<int>(many.peakKib));
}

}  // namespace
}  // namespace vorna::test
