/*
 * Collects one history record per judged answer and hands the batch on when the quiz reaches its
 * results or is cut short. For each question, questionDrawing sets the timbre mark, questionPlayed
 * notes the start, and answerJudged turns both into a record. The handlers share the list and the
 * pending start under one mutex. Both ways out stamp the records, append them and then clear the
 * list, so a later hand-on finds nothing.
 */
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
  // The comparison is exact, so a digit is found only for a factor equal to what paceForKeyValue
  // itself returns.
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

std::string markedTimbre(const NoteTimbreSource& source) { return source.timbre ? source.timbre() : std::string(); }

// Call with mutex_ held and before the next mark(): timbre() answers for the first note since the
// mark, so afterwards this record would get the following note's timbre.
void QuizRecorder::completeTimbre() {
  if (!records_.empty() && records_.back().timbre.empty()) records_.back().timbre = markedTimbre(timbres_);
}

void QuizRecorder::questionDrawing(const QuizState&) {
  std::lock_guard lock(mutex_);
  completeTimbre();
  if (timbres_.mark) timbres_.mark();
}

void QuizRecorder::questionPlayed(const QuizState&) {
  std::lock_guard lock(mutex_);
  if (steadyMs_) playedMs_ = steadyMs_();
  if (heard_.lastQueued) playedNote_ = heard_.lastQueued();
}

void QuizRecorder::answerJudged(const QuizState& state) {
  std::lock_guard lock(mutex_);
  // The first answer of a quiz: nothing of an earlier quiz is left over.
  if (state.questionsAsked == Single(0)) records_.clear();
  records_.push_back(recordOfAnswer(state));
  records_.back().question = static_cast<int>(records_.size());
  if (steadyMs_ && playedMs_) {
    // Queued at 1000 ms, heard at 1040 and judged at 2500 gives 1460 ms; with no heard moment the
    // result is 1500.
    std::int64_t from = *playedMs_;
    if (heard_.heardMs && playedNote_) {
      if (const std::optional<std::int64_t> heard = heard_.heardMs(*playedNote_)) from = *heard;
    }
    // A heard moment later than the verdict would make the time negative; it counts as 0.
    records_.back().responseMs = std::max<std::int64_t>(steadyMs_() - from, 0);
  }
  records_.back().timbre = markedTimbre(timbres_);
  playedMs_.reset();
  playedNote_.reset();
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
  std::lock_guard lock(mutex_);
  if (records_.empty()) return;
  completeTimbre();
  stampWithLocalTime(records_, now_());
  // Runs with mutex_ held, so append_ must not call back into the recorder.
  append_(records_);
  records_.clear();
}

void QuizRecorder::handOnUnfinished() {
  std::lock_guard lock(mutex_);
  if (records_.empty()) return;
  completeTimbre();
  for (HistoryRecord& r : records_) r.unfinished = true;
  stampWithLocalTime(records_, now_());
  append_(records_);
  records_.clear();
  playedMs_.reset();
}

}  // namespace vorna
