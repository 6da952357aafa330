#include "history/quiz_recorder.h"

#include <algorithm>
#include <cstdio>

#include "history/civil_date.h"
#include "quiz/pace.h"
#include "runtime/number_text.h"
#include "runtime/shift_jis.h"

namespace vorna {

namespace {

// The digit that picked the pace (the factor is digit x 0.3); the factor's
// own number text for a pace no digit gives.
std::string paceText(Single paceFactor) {
  for (int digit = 1; digit <= 9; ++digit)
    if (paceForKeyValue(digit) == paceFactor) return std::to_string(digit);
  return numberText(paceFactor).substr(1);
}

}  // namespace

HistoryRecord recordOfAnswer(const QuizState& state) {
  HistoryRecord r;
  r.pace = paceText(state.paceFactor);
  r.notes = numberText(state.notesInPlay).substr(1);
  r.note = toUtf8(state.expectedName);
  r.octave = roundToInteger(state.octave);
  r.typed = toUtf8(state.typedAnswer);
  r.right = state.answer == state.expectedName;
  r.mode = std::string(quizMode);
  return r;
}

void QuizRecorder::questionPlayed(const QuizState&) {
  if (steadyMs_) playedMs_ = steadyMs_();
}

void QuizRecorder::answerJudged(const QuizState& state) {
  // The first answer of a quiz: nothing of an earlier quiz is left over.
  if (state.questionsAsked == Single(0)) records_.clear();
  records_.push_back(recordOfAnswer(state));
  records_.back().question = static_cast<int>(records_.size());
  if (steadyMs_ && playedMs_) records_.back().responseMs = std::max<std::int64_t>(steadyMs_() - *playedMs_, 0);
  playedMs_.reset();
}

void stampWithLocalTime(std::vector<HistoryRecord>& records, const LocalDateTime& at) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", at.hour, at.minute, at.second);
  const std::string date = isoDateText({at.year, at.month, at.day});
  for (HistoryRecord& r : records) {
    r.date = date;
    r.time = time;
  }
}

void QuizRecorder::resultsReached(const QuizState&) {
  if (records_.empty()) return;
  stampWithLocalTime(records_, now_());
  append_(records_);
  records_.clear();
}

}  // namespace vorna
