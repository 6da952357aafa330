#pragma once
// Several histories reported together (two machines' files, a copy and
// its original), each record counted once.
//
// A record is the same record when all its fields are the same: date,
// time, pace, notes, question, note, octave, typed answer, verdict and
// mode. The quiz writes a quiz's records together, so a quiz is what is
// compared: a quiz of a later file whose records are, in order, those of a
// quiz of an earlier file (compared by a 64-bit hash of them) is skipped.
// Quizzes within one file are all counted. Memory: one quiz's records and
// 8 bytes per quiz of the files read.

#include <cstdint>
#include <functional>
#include <vector>

#include "history/history_record.h"

namespace vorna {

class DistinctQuizzes {
 public:
  using Take = std::function<void(const HistoryRecord&)>;
  explicit DistinctQuizzes(Take take) : take_(std::move(take)) {}

  void add(const HistoryRecord& record);
  // The end of a file: its last quiz is handed on, and its quizzes join
  // those the next files are compared with.
  void endFile();
  int skippedQuizzes() const { return skippedQuizzes_; }
  int skippedRecords() const { return skippedRecords_; }

 private:
  void endQuiz();

  Take take_;
  std::vector<HistoryRecord> quiz_;
  std::uint64_t hash_ = 0;
  std::vector<std::uint64_t> earlier_;  // sorted: the quizzes of the files before
  std::vector<std::uint64_t> thisFile_;
  int skippedQuizzes_ = 0, skippedRecords_ = 0;
};

}  // namespace vorna
