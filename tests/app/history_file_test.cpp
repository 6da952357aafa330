// The history file on disk: made with mode 0600 in folders of mode 0700,
// the header once, each quiz appended whole, a line torn by another writer
// kept apart, failures kept for the end instead of thrown; and the local
// dates the records carry, across a change to and from summer time.

#include "app/history_file.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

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

// The message after a failed append names what was lost, or where it went
// instead, in the words of the mode whose records they were.
TEST(HistoryFile, AFailureIsToldInTheWordsOfTheRecordsMode) {
  struct Case {
    const char* mode;
    const char* what;
  };
  const Case cases[] = {
      {"", "this quiz's records"},
      {"quiz", "this quiz's records"},
      {"train", "this training session's trials"},
      {"test", "this pitch test's trials"},
  };
  TempFolder temp;
  const fs::path folderInTheWay = temp.path() / "folder.tsv";
  fs::create_directory(folderInTheWay);
  const fs::path damaged = temp.path() / "damaged.tsv";
  std::ofstream(damaged, std::ios::binary) << "date,time,pace,notes,question,note,octave,typed,verdict\n";
  int second = 0;
  for (const Case& c : cases) {
    char time[16];
    std::snprintf(time, sizeof time, "10:00:%02d", second++);
    std::vector<HistoryRecord> records = quiz(time, {"C", "A"});
    for (HistoryRecord& r : records) r.mode = c.mode;

    HistoryFile lost(folderInTheWay.string());
    lost.appendQuiz(records);
    ASSERT_TRUE(lost.failure().has_value()) << c.mode;
    EXPECT_NE(lost.failure()->find(std::string("; ") + c.what + " were not kept"), std::string::npos)
        << c.mode << ": " << *lost.failure();

    HistoryFile beside(damaged.string());
    beside.appendQuiz(records);
    ASSERT_TRUE(beside.failure().has_value()) << c.mode;
    EXPECT_NE(beside.failure()->find(std::string(c.what) + " were written to " + damaged.string() + ".20260301-" +
                                     std::string(time).erase(2, 1).erase(4, 1) + ".tsv instead"),
              std::string::npos)
        << c.mode << ": " << *beside.failure();
  }
}

// Where the history cannot be used, at the start (nothing made, nothing
// written) and at the end of a quiz (a failure, nothing written, and
// nothing through the link or beside it): the file a link names is never
// touched.
TEST(HistoryFile, LinksFoldersAndFilesThatAreNotTheUsersAreRefused) {
  TempFolder temp;
  const fs::path state = temp.path() / "state";
  const fs::path target = temp.path() / "target.tsv";
  const std::string targetText = historyHeaderLine() + historyLines(quiz("09:00:00", {"C"}));
  struct Case {
    const char* what;
    std::function<fs::path()> make;  // makes what is in the way; the history's path
    const char* told;                // a part of the refusal
  };
  const std::vector<Case> cases = {
      {"a link to a file",
       [&] {
         fs::create_symlink(target, state / "vorna" / "history.tsv");
         return state / "vorna" / "history.tsv";
       },
       "is a symbolic link"},
      {"a dangling link",
       [&] {
         fs::create_symlink(temp.path() / "nothing.tsv", state / "vorna" / "history.tsv");
         return state / "vorna" / "history.tsv";
       },
       "is a symbolic link"},
      {"a link for a folder below the state folder",
       [&] {
         fs::create_directories(temp.path() / "elsewhere");
         fs::remove_all(state / "vorna");
         fs::create_directory_symlink(temp.path() / "elsewhere", state / "vorna");
         return state / "vorna" / "history.tsv";
       },
       "vorna is a symbolic link (no folder of the history below"},
      {"a FIFO",
       [&] {
         ::mkfifo((state / "vorna" / "history.tsv").c_str(), 0600);
         return state / "vorna" / "history.tsv";
       },
       "is a FIFO"},
      {"a folder",
       [&] {
         fs::create_directory(state / "vorna" / "history.tsv");
         return state / "vorna" / "history.tsv";
       },
       "is a folder"},
  };
  for (const Case& c : cases) {
    fs::remove_all(state);
    fs::create_directories(state / "vorna");
    std::ofstream(target, std::ios::binary) << targetText;
    const fs::path path = c.make();
    const auto entriesBefore = std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator());
    HistoryFile history(path.string(), state.string());
    const std::string refused = history.checkBeforeQuiz();
    EXPECT_NE(refused.find(c.told), std::string::npos) << c.what << ": " << refused;
    EXPECT_NE(refused.find(path.string()), std::string::npos) << c.what << ": " << refused;
    history.appendQuiz(quiz("10:00:00", {"A"}));
    ASSERT_TRUE(history.failure().has_value()) << c.what;
    EXPECT_NE(history.failure()->find(c.told), std::string::npos) << c.what << ": " << *history.failure();
    EXPECT_NE(history.failure()->find("records were not kept"), std::string::npos) << *history.failure();
    EXPECT_EQ(contentOf(target), targetText) << c.what;
    EXPECT_FALSE(fs::exists(temp.path() / "nothing.tsv")) << c.what;
    EXPECT_FALSE(fs::exists(temp.path() / "elsewhere" / "history.tsv")) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), entriesBefore) << c.what;
  }
  // Above the state folder a link is the user's own choice.
  fs::remove_all(state);
  fs::create_directories(temp.path() / "real");
  fs::create_directory_symlink(temp.path() / "real", state);
  HistoryFile linked((state / "vorna" / "history.tsv").string(), state.string());
  EXPECT_EQ(linked.checkBeforeQuiz(), "");
  linked.appendQuiz(quiz("10:00:00", {"A"}));
  EXPECT_FALSE(linked.failure().has_value()) << *linked.failure();
  EXPECT_TRUE(fs::exists(temp.path() / "real" / "vorna" / "history.tsv"));
}

TEST(HistoryFile, AnotherUsersFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempFolder temp;
  const fs::path file = temp.path() / "history.tsv";
  const std::string before = historyHeaderLine();
  std::ofstream(file, std::ios::binary) << before;
  ASSERT_EQ(::chown(file.c_str(), 12345, 12345), 0);
  HistoryFile history(file.string());
  EXPECT_NE(history.checkBeforeQuiz().find("belongs to another user (uid 12345)"), std::string::npos)
      << history.checkBeforeQuiz();
  history.appendQuiz(quiz("10:00:00", {"A"}));
  ASSERT_TRUE(history.failure().has_value());
  EXPECT_NE(history.failure()->find("another user"), std::string::npos) << *history.failure();
  EXPECT_EQ(contentOf(file), before);
}

// Exit codes of the children below.
enum Outcome : int { asExpected = 0, wrongFailure = 3, wrongContent = 4, noMount = 7 };

// Runs `body` in a child process (so that a limit or a mount stays
// there); with `tmpfsOptions`, on a tmpfs mounted at `mountPoint` in a
// mount namespace of the child's own. The child's exit code.
int inChild(const std::function<int()>& body, const fs::path& mountPoint = {}, const char* tmpfsOptions = nullptr) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (tmpfsOptions != nullptr &&
        (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, tmpfsOptions) != 0))
      ::_exit(noMount);
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(HistoryFile, AHistoryOthersMayReadIsMadePrivate) {
  TempFolder temp;
  const fs::path file = temp.path() / "history.tsv";
  for (bool atStart : {true, false}) {
    std::ofstream(file, std::ios::binary) << historyHeaderLine();
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    HistoryFile history(file.string());
    if (atStart) {
      EXPECT_EQ(history.checkBeforeQuiz(), "");
    } else {
      history.appendQuiz(quiz("10:00:00", {"A"}));
      EXPECT_FALSE(history.failure().has_value()) << *history.failure();
    }
    EXPECT_EQ(modeOf(file), 0600u) << atStart;
  }
  // Where the mode cannot be changed the history is used all the same, and
  // a notice says why it is not private.
  const fs::path readOnly = temp.path() / "read-only";
  fs::create_directory(readOnly);
  const int outcome = inChild(
      [&] {
        const fs::path open = readOnly / "history.tsv";
        std::ofstream(open, std::ios::binary) << historyHeaderLine();
        if (::chmod(open.c_str(), 0644) != 0 ||
            ::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
          return noMount;
        HistoryFile history(open.string());
        if (!history.checkBeforeQuiz().empty() || !history.notice()) return wrongFailure;
        return history.notice()->find(
                   "others may read it (mode 0644) and it could not be made private: Read-only "
                   "file system") != std::string::npos
                   ? asExpected
                   : wrongFailure;
      },
      readOnly, "size=64k");
  if (outcome != noMount) {
    EXPECT_EQ(outcome, asExpected);
  }
  // A missing history is no refusal, and the check makes nothing.
  HistoryFile missing((temp.path() / "new" / "history.tsv").string(), temp.path().string());
  EXPECT_EQ(missing.checkBeforeQuiz(), "");
  EXPECT_FALSE(fs::exists(temp.path() / "new"));
}

// A quiz bigger than a page of a file system's blocks.
std::vector<HistoryRecord> longQuiz() {
  std::vector<HistoryRecord> records;
  for (int q = 1; q <= 300; ++q) records.push_back({"2026-03-01", "11:00:00", "5", "2", q, "C", 3, "c", true});
  return records;
}

// A write that falls short leaves the file as it was before the quiz: the
// file-size limit (where SIGXFSZ stays blocked, as in the program) and a
// full file system.
TEST(HistoryFile, AQuizThatDoesNotFitIsTakenBackWhole) {
  TempFolder temp;
  const fs::path file = temp.path() / "history.tsv";
  const std::string before = historyHeaderLine() + historyLines(quiz("10:00:00", {"C", "A"}));
  std::ofstream(file, std::ios::binary) << before;
  const int limited = inChild([&] {
    sigset_t xfsz;
    sigemptyset(&xfsz);
    sigaddset(&xfsz, SIGXFSZ);
    ::sigprocmask(SIG_BLOCK, &xfsz, nullptr);
    const rlim_t limit = before.size() + 100;
    const struct rlimit fileSize { limit, limit };
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    HistoryFile history(file.string());
    history.appendQuiz(longQuiz());
    if (!history.failure() || history.failure()->find("File too large") == std::string::npos) return wrongFailure;
    return contentOf(file) == before ? asExpected : wrongContent;
  });
  EXPECT_EQ(limited, asExpected);
  EXPECT_EQ(contentOf(file), before);

  const fs::path small = temp.path() / "small";
  fs::create_directory(small);
  const int full = inChild(
      [&] {
        const fs::path onTmpfs = small / "history.tsv";
        std::ofstream(onTmpfs, std::ios::binary) << before;
        // The rest of the file system filled: only the history's own last
        // block has room, for part of the quiz.
        {
          std::ofstream filler(small / "filler", std::ios::binary);
          const std::string block(4096, 'x');
          for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size());
        }
        HistoryFile history(onTmpfs.string());
        history.appendQuiz(longQuiz());
        if (!history.failure() || history.failure()->find("No space left on device") == std::string::npos)
          return wrongFailure;
        if (contentOf(onTmpfs) != before) return wrongContent;
        // Once there is room, the next quiz goes in whole.
        fs::remove(small / "filler");
        HistoryFile again(onTmpfs.string());
        again.appendQuiz(quiz("12:00:00", {"A"}));
        if (again.failure()) return wrongFailure;
        return contentOf(onTmpfs) == before + historyLines(quiz("12:00:00", {"A"})) ? asExpected : wrongContent;
      },
      small, "size=64k");
  if (full == noMount) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs CAP_SYS_ADMIN)";
  EXPECT_EQ(full, asExpected);
}

// A folder that cannot be made is told with the reason mkdir gave.
TEST(HistoryFile, AFolderThatCannotBeMadeIsToldWithItsReason) {
  TempFolder temp;
  const fs::path readOnly = temp.path() / "read-only";
  fs::create_directory(readOnly);
  const int outcome = inChild(
      [&] {
        HistoryFile history((readOnly / "new" / "history.tsv").string());
        history.appendQuiz(quiz("10:00:00", {"A"}));
        if (!history.failure()) return wrongFailure;
        const std::string& told = *history.failure();
        return told.find("the folder " + (readOnly / "new").string() + " could not be made: Read-only file system") !=
                       std::string::npos
                   ? asExpected
                   : wrongFailure;
      },
      readOnly, "size=64k,ro");
  if (outcome == noMount) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs CAP_SYS_ADMIN)";
  EXPECT_EQ(outcome, asExpected);
}

// Appenders take turns under an exclusive lock: while another holds it,
// the quiz waits (so that its size before the append is its own to take
// back to), and goes in once the lock is let go.
TEST(HistoryFile, AnAppendWaitsForTheLockAnotherAppenderHolds) {
  TempFolder temp;
  const fs::path file = temp.path() / "history.tsv";
  const std::string before = historyHeaderLine();
  std::ofstream(file, std::ios::binary) << before;
  const int other = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  HistoryFile history(file.string());
  std::thread appender([&] { history.appendQuiz(quiz("10:00:00", {"A"})); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(contentOf(file), before) << "written while another appender held the lock";
  ::flock(other, LOCK_UN);
  appender.join();
  ::close(other);
  EXPECT_FALSE(history.failure().has_value()) << *history.failure();
  EXPECT_EQ(contentOf(file), before + historyLines(quiz("10:00:00", {"A"})));
}

// A file whose header cannot be read back is left as it is; the quiz goes
// to a new file beside it, and the failure says where. A byte order mark
// before the header is kept.
TEST(HistoryFile, AQuizForAFileWithADamagedHeaderGoesBesideIt) {
  TempFolder temp;
  const fs::path file = temp.path() / "history.tsv";
  const std::string damaged = "date,time,pace,notes,question,note,octave,typed,verdict\n2026-02-01,...\n";
  std::ofstream(file, std::ios::binary) << damaged;
  HistoryFile history(file.string());
  history.appendQuiz(quiz("10:00:00", {"C", "A"}));
  ASSERT_TRUE(history.failure().has_value());
  const fs::path beside = temp.path() / "history.tsv.20260301-100000.tsv";
  EXPECT_NE(history.failure()->find("separated by commas"), std::string::npos) << *history.failure();
  EXPECT_NE(history.failure()->find("written to " + beside.string() + " instead"), std::string::npos)
      << *history.failure();
  EXPECT_EQ(contentOf(file), damaged);
  EXPECT_EQ(contentOf(beside), historyHeaderLine() + historyLines(quiz("10:00:00", {"C", "A"})));
  EXPECT_EQ(modeOf(beside), 0600u);
  // A second quiz of the same second never overwrites the first's file.
  HistoryFile next(file.string());
  next.appendQuiz(quiz("10:00:00", {"G"}));
  EXPECT_EQ(contentOf(temp.path() / "history.tsv.20260301-100000-2.tsv"),
            historyHeaderLine() + historyLines(quiz("10:00:00", {"G"})));
  EXPECT_EQ(contentOf(beside), historyHeaderLine() + historyLines(quiz("10:00:00", {"C", "A"})));

  const fs::path marked = temp.path() / "marked.tsv";
  const std::string withMark = "\xEF\xBB\xBF" + historyHeaderLine();
  std::ofstream(marked, std::ios::binary) << withMark;
  HistoryFile kept(marked.string());
  kept.appendQuiz(quiz("10:00:00", {"A"}));
  EXPECT_FALSE(kept.failure().has_value()) << *kept.failure();
  EXPECT_EQ(contentOf(marked), withMark + historyLines(quiz("10:00:00", {"A"})));
  EXPECT_EQ(readHistory(contentOf(marked)).records.size(), 1u);
}

// A file of an older layout keeps it: a quiz is appended in the file's own
// columns (its records read back whole), and a training session, which
// would read there as a quiz, goes to a new file beside it in the current
// layout. The header is never rewritten.
TEST(HistoryFile, AFileOfAnOlderLayoutKeepsItsColumns) {
  TempFolder temp;
  const fs::path file = temp.path() / "history.tsv";
  const std::string before =
      "date\ttime\tpace\tnotes\tquestion\tnote\toctave\ttyped\tverdict\n"
      "2026-02-01\t09:00:00\t5\t2\t1\tC\t3\tc\tright\n";
  std::ofstream(file, std::ios::binary) << before;
  std::vector<HistoryRecord> timed = quiz("10:00:00", {"A"});
  timed[0].mode = "quiz";
  timed[0].responseMs = 1200;
  HistoryFile history(file.string());
  history.appendQuiz(timed);
  EXPECT_FALSE(history.failure().has_value()) << *history.failure();
  EXPECT_EQ(contentOf(file), before + "2026-03-01\t10:00:00\t5\t2\t1\tA\t3\tA\tright\n");
  const HistoryReading reading = readHistory(contentOf(file));
  EXPECT_TRUE(reading.warnings.empty());
  EXPECT_EQ(reading.records.size(), 2u);

  HistoryRecord trained{"2026-03-01", "10:05:00", "", "2", 1, "C", 4, "a", false};
  trained.mode = "train";
  trained.responseMs = 2000;
  trained.replays = 0;
  trained.semitones = -3;
  HistoryFile training(file.string());
  training.appendQuiz({trained});
  const fs::path beside = temp.path() / "history.tsv.20260301-100500.tsv";
  ASSERT_TRUE(training.failure().has_value());
  EXPECT_NE(training.failure()->find("no mode column"), std::string::npos) << *training.failure();
  EXPECT_NE(training.failure()->find("written to " + beside.string() + " instead"), std::string::npos)
      << *training.failure();
  EXPECT_EQ(contentOf(file), before + "2026-03-01\t10:00:00\t5\t2\t1\tA\t3\tA\tright\n");
  EXPECT_EQ(contentOf(beside), historyHeaderLine() + historyLines({trained}));

  // The answers of a quiz cut short would read there as a completed quiz's:
  // they go beside it too.
  std::vector<HistoryRecord> cut = quiz("10:06:00", {"C"});
  cut[0].unfinished = true;
  HistoryFile broken(file.string());
  broken.appendQuiz(cut);
  const fs::path besideCut = temp.path() / "history.tsv.20260301-100600.tsv";
  ASSERT_TRUE(broken.failure().has_value());
  EXPECT_NE(broken.failure()->find("before quizzes cut short were recorded (its header has no unfinished column)"),
            std::string::npos)
      << *broken.failure();
  EXPECT_EQ(contentOf(file), before + "2026-03-01\t10:00:00\t5\t2\t1\tA\t3\tA\tright\n");
  EXPECT_EQ(contentOf(besideCut), historyHeaderLine() + historyLines(cut));

  // A file of the current layout takes both.
  const fs::path current = temp.path() / "current.tsv";
  HistoryFile both(current.string());
  both.appendQuiz(timed);
  both.appendQuiz({trained});
  EXPECT_FALSE(both.failure().has_value()) << *both.failure();
  EXPECT_EQ(contentOf(current), historyHeaderLine() + historyLines(timed) + historyLines({trained}));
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
