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
// with O_APPEND, so quizzes of programs writing at once do not mix and a
// killed program leaves no half quiz behind. A file whose last line was
// left without its line end by another writer gets one first, so that
// line stays apart (and its reader skips it).
class HistoryFile {
 public:
  explicit HistoryFile(std::string path) : path_(std::move(path)) {}

  // Never throws; a failure is kept for failure() and the quiz goes on.
  void appendQuiz(const std::vector<HistoryRecord>& records) noexcept;

  // The first failure, one line naming the file and the reason.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::string path_;
  std::optional<std::string> failure_;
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
