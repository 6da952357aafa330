#pragma once
// Small histories for the report's tests, written the way the quiz writes
// them: one record per question, the quizzes one after the other.

#include <string>
#include <vector>

#include "history/history_record.h"

namespace vorna::test {

struct Answer {
  const char* note;
  int octave;
  const char* typed;
  bool right;
};

// Appends one quiz of `notes` notes in play on `date` at `time`.
inline void addQuiz(std::vector<HistoryRecord>& records, const std::string& date, const std::string& time,
                    const std::string& notes, const std::vector<Answer>& answers) {
  int question = 0;
  for (const Answer& a : answers)
    records.push_back({date, time, "5", notes, ++question, a.note, a.octave, a.typed, a.right});
}

// `right` answers right out of `asked`, all for `note`.
inline std::vector<Answer> answersFor(const char* note, int asked, int right) {
  std::vector<Answer> out;
  for (int i = 0; i < asked; ++i) out.push_back({note, 3, i < right ? note : "C", i < right});
  return out;
}

inline std::vector<Answer> joined(std::vector<Answer> a, const std::vector<Answer>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace vorna::test
