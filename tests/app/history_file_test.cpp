// The history file on disk: made with mode 0600 in folders of mode 0700,
// the header once, each quiz appended whole, a line torn by another writer
// kept apart, failures kept for the end instead of thrown; and the local
// dates the records carry, across a change to and from summer time.

#include "app/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "history/civil_date.h"
#include "history/progress_report.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "vorna_history_XXXXXX").string();
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned modeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::vector<HistoryRecord> quiz(const char* time, std::initializer_list<const char*> notes) {
  std::vector<HistoryRecord> records;
  int question = 0;
  for (const char* note : notes) records.push_back({"2026-03-01", time, "5", "2", ++question, note, 3, note, true});
  return records;
}

TEST(HistoryFile, MadeInNewFoldersWithTheHeaderOnceAndEachQuizWhole) {
  TempFolder temp;
  const fs::path file = temp.path() / "state" / "vorna" / "history.tsv";
  const mode_t umaskBefore = ::umask(022);
  HistoryFile history(file.string());
  history.appendQuiz(quiz("10:00:00", {"C", "A"}));
  history.appendQuiz(quiz("10:05:00", {"A"}));
  ::umask(umaskBefore);

  EXPECT_FALSE(history.failure().has_value()) << *history.failure();
  EXPECT_EQ(modeOf(temp.path() / "state"), 0700u);
  EXPECT_EQ(modeOf(temp.path() / "state" / "vorna"), 0700u);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(contentOf(file),
            historyHeaderLine() + historyLines(quiz("10:00:00", {"C", "A"})) + historyLines(quiz("10:05:00", {"A"})));
}

TEST(HistoryFile, ALineTornByAnotherWriterStaysApart) {
  TempFolder temp;
  const fs::path file = temp.path() / "history.tsv";
  const std::string torn = historyHeaderLine() + "2026-03-01\t09:00:00\t5\t2\t1\tC\t3\tc\tri";
  std::ofstream(file, std::ios::binary) << torn;
  HistoryFile history(file.string());
  history.appendQuiz(quiz("10:00:00", {"A"}));
  EXPECT_EQ(contentOf(file), torn + "\n" + historyLines(quiz("10:00:00", {"A"})));
  // The reader passes over the torn line and keeps the quiz after it.
  const HistoryReading reading = readHistory(contentOf(file));
  ASSERT_EQ(reading.records.size(), 1u);
  EXPECT_EQ(reading.records[0].note, "A");
  EXPECT_EQ(reading.warnings.size(), 1u);
}

TEST(HistoryFile, AFileThatCannotBeWrittenIsKeptAsAFailure) {
  TempFolder temp;
  const fs::path folderInTheWay = temp.path() / "history.tsv";
  fs::create_directory(folderInTheWay);
  const fs::path fileInTheWay = temp.path() / "plain";
  std::ofstream(fileInTheWay) << "x";
  const fs::path fifo = temp.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {folderInTheWay, fileInTheWay / "history.tsv", fifo}) {
    HistoryFile history(path.string());
    history.appendQuiz(quiz("10:00:00", {"C"}));  // returns at once, even for a FIFO nobody reads
    history.appendQuiz(quiz("10:01:00", {"C"}));
    ASSERT_TRUE(history.failure().has_value()) << path;
    EXPECT_NE(history.failure()->find(path.string()), std::string::npos) << *history.failure();
  }
  EXPECT_EQ(contentOf(fileInTheWay), "x");
}

TEST(HistoryFile, ReadingBack) {
  TempFolder temp;
  const FileText missing = readWholeFile((temp.path() / "none.tsv").string());
  EXPECT_FALSE(missing.exists);
  EXPECT_FALSE(missing.error.has_value());
  const FileText folder = readWholeFile(temp.path().string());
  EXPECT_TRUE(folder.error.has_value());
  const std::string big(200000, 'x');
  std::ofstream(temp.path() / "big") << big;
  const FileText read = readWholeFile((temp.path() / "big").string());
  EXPECT_TRUE(read.exists);
  EXPECT_EQ(read.text, big);
}

// Central European time, written out so that no time-zone data is needed:
// summer time from the last Sunday of March, 02:00, to the last Sunday of
// October, 03:00.
class CentralEuropeanTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Seconds since the epoch of a UTC date and time.
std::time_t utc(int y, int mo, int d, int h, int mi) {
  return static_cast<std::time_t>(dayNumberOf({y, mo, d})) * 86400 + h * 3600 + mi * 60;
}

std::string wallClock(std::time_t moment) {
  const LocalDateTime t = localDateTimeAt(moment);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

TEST_F(CentralEuropeanTime, RecordsCarryTheLocalWallClockAcrossTheChanges) {
  EXPECT_EQ(wallClock(utc(2026, 3, 29, 0, 59) + 59), "2026-03-29 01:59:59");
  EXPECT_EQ(wallClock(utc(2026, 3, 29, 1, 0)), "2026-03-29 03:00:00");
  EXPECT_EQ(wallClock(utc(2026, 10, 25, 0, 59) + 59), "2026-10-25 02:59:59");
  EXPECT_EQ(wallClock(utc(2026, 10, 25, 1, 0)), "2026-10-25 02:00:00");
  EXPECT_EQ(wallClock(utc(2026, 12, 31, 23, 30)), "2027-01-01 00:30:00");
}

// The last 7 days are the local calendar days: with today 5 April (just
// after midnight, summer time), a quiz at 00:15 on 30 March counts and one
// at 23:30 on 29 March does not, though both fall on 29 March in UTC.
TEST_F(CentralEuropeanTime, TheLastSevenDaysAreLocalCalendarDaysAcrossTheChange) {
  const auto recordAt = [](std::time_t moment, const char* note) {
    const LocalDateTime t = localDateTimeAt(moment);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return HistoryRecord{isoDateText({t.year, t.month, t.day}), time, "5", "2", 1, note, 3, note, true};
  };
  const std::vector<HistoryRecord> records = {
      recordAt(utc(2026, 3, 29, 0, 30), "C"),   // 01:30 winter time, 29 March
      recordAt(utc(2026, 3, 29, 21, 30), "C"),  // 23:30 summer time, 29 March
      recordAt(utc(2026, 3, 29, 22, 15), "A"),  // 00:15, 30 March
  };
  const LocalDateTime now = localDateTimeAt(utc(2026, 4, 4, 22, 30));  // 00:30 on 5 April
  const ProgressReport report = buildProgressReport(records, dayNumberOf({now.year, now.month, now.day}));
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_EQ(report.notes[0].name, "C");
  EXPECT_EQ(report.notes[0].last7Days.asked, 0);
  EXPECT_EQ(report.notes[0].last30Days.asked, 2);
  EXPECT_EQ(report.notes[1].last7Days.asked, 1);
}

}  // namespace
}  // namespace vorna
