#pragma once
// The history file on disk: appending a quiz's records, reading the whole
// file back, and the local date and time the records carry.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "history/history_record.h"
#include "history/quiz_recorder.h"

namespace vorna {

// Appends to one history file. The file is made with mode 0600 (and its
// missing folders with 0700) on the first append; a new file starts with
// the header line. Each quiz goes in one write(2) on a descriptor opened
// with O_APPEND, under an exclusive flock(2) that other appenders take
// too, so quizzes of programs writing at once do not mix, and a write that
// falls short (a full file system, the file-size limit) is taken back:
// the file ends as it was before the quiz. A file whose last line was
// left without its line end by another writer gets one first, so that
// line stays apart (and its reader skips it).
//
// The file is never reached through a symbolic link: its last component
// is opened with O_NOFOLLOW, and its folders below the user's state
// folder one by one, each with O_NOFOLLOW. A history that is not a
// regular file owned by the user is refused; one that others may read
// or write is brought to mode 0600. A file whose header cannot be read
// back is not appended to: the quiz goes to a new file beside it.
//
// Records are appended in the file's own header's columns: to a file made
// before a column was added, without that column. A training session's
// records need the mode column; a file made before it gets none of them:
// they go to a new file beside it (the header is never rewritten).
class HistoryFile {
 public:
  explicit HistoryFile(std::string path, std::optional<std::string> stateFolder = std::nullopt)
      : path_(std::move(path)), stateFolder_(std::move(stateFolder)) {}

  // Before the quiz, making nothing: what refuses the history (a link, a
  // file of another user, not a regular file), one line for standard
  // error; empty when it can be used, does not exist yet, or cannot be
  // reached for another reason (the quiz's end tells that one). An
  // existing history is brought to mode 0600 here.
  std::string checkBeforeQuiz();

  // One quiz's records, or one training session's. Never throws; a
  // failure is kept for failure() and the program goes on.
  void appendQuiz(const std::vector<HistoryRecord>& records) noexcept;

  // The first failure, one line naming the file and the reason.
  const std::optional<std::string>& failure() const { return failure_; }
  // A history that could not be made private (a file system without
  // modes): one line, told after the quiz.
  const std::optional<std::string>& notice() const { return notice_; }

 private:
  // The quiz in a new file beside the history (O_EXCL, mode 0600), which
  // cannot take it: `why` says so ("as its header cannot be read (...)").
  void writeBeside(int folder, const std::string& name, const std::vector<HistoryRecord>& records,
                   const std::string& why);

  std::string path_;
  std::optional<std::string> stateFolder_;
  std::optional<std::string> failure_;
  std::optional<std::string> notice_;
};

// The local date and time now, from the real-time clock and the local
// time zone; and of a given moment.
LocalDateTime localDateTimeNow();
LocalDateTime localDateTimeAt(std::time_t moment);

struct FileText {
  bool exists = false;
  std::string text;
  std::optional<std::string> error;  // set when it exists but cannot be read
};

// The whole content of a file; a missing file is no error.
FileText readWholeFile(const std::string& path);

}  // namespace vorna
