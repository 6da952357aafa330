/*
 * Holds back the records of the current quiz while hashing them, and passes them to the callback
 * only when the quiz ends and its hash is new. A quiz ends when a record starts another or the
 * file ends, so endFile must follow each file's last record, the final file's too.
 */
#include "history/distinct_quizzes.h"

#include <algorithm>
#include <string_view>

#include "history/progress_report.h"

namespace vorna {

namespace {

// FNV-1a over the fields, each ended by a byte no field holds.
void mix(std::uint64_t& hash, std::string_view field) {
  for (char c : field) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // Without the end byte, "ab", "c" and "a", "bc" would hash alike.
  hash ^= 0xFF;
  hash *= 0x100000001b3ULL;
}

std::uint64_t mixed(std::uint64_t hash, const HistoryRecord& r) {
  for (std::string_view field :
       {std::string_view(r.date), std::string_view(r.time), std::string_view(r.pace), std::string_view(r.notes),
        std::string_view(r.note), std::string_view(r.typed), std::string_view(r.mode)})
    mix(hash, field);
  const std::string numbers = std::to_string(r.question) + ' ' + std::to_string(r.octave) + (r.right ? "r" : "w");
  mix(hash, numbers);
  return hash;
}

}  // namespace

void DistinctQuizzes::add(const HistoryRecord& record) {
  if (!quiz_.empty() && startsQuiz(record, quiz_.back())) endQuiz();
  if (quiz_.empty()) hash_ = 0xcbf29ce484222325ULL;
  hash_ = mixed(hash_, record);
  quiz_.push_back(record);
}

void DistinctQuizzes::endQuiz() {
  if (quiz_.empty()) return;
  // Looks only in earlier_, which endFile alone extends, so a quiz repeated within its own file is
  // still handed on.
  if (std::binary_search(earlier_.begin(), earlier_.end(), hash_)) {
    ++skippedQuizzes_;
    skippedRecords_ += static_cast<int>(quiz_.size());
  } else {
    for (const HistoryRecord& r : quiz_) take_(r);
    thisFile_.push_back(hash_);
  }
  quiz_.clear();
}

void DistinctQuizzes::endFile() {
  endQuiz();
  std::sort(thisFile_.begin(), thisFile_.end());
  std::vector<std::uint64_t> merged;
  merged.reserve(earlier_.size() + thisFile_.size());
  // Both inputs are sorted, so the result is too, as binary_search needs.
  std::merge(earlier_.begin(), earlier_.end(), thisFile_.begin(), thisFile_.end(), std::back_inserter(merged));
  earlier_ = std::move(merged);
  thisFile_.clear();
}

}  // namespace vorna
