/*
 * Buffers one record per judged trial and hands the batch on when the session ends or flush is
 * called. notePlaying fills in a timbre still lacking on the last record before it sets a new
 * mark, since the mark changes which note timbre() answers for. The buffer is shared under one
 * mutex.
 */
#include "history/training_recorder.h"

#include <cstdio>

#include "history/civil_date.h"
#include "runtime/shift_jis.h"
#include "training/note_names.h"

namespace vorna {

HistoryRecord recordOfTrial(const TrainingTrial& trial, std::string_view mode) {
  HistoryRecord r;
  // No pace: a training trial has none of the quiz's.
  r.notes = std::to_string(trial.notesInPlay);
  r.question = trial.number;
  r.note = std::string(pitchClassName(trial.pitchClass));
  r.octave = trial.octave;
  r.typed = toUtf8(trial.typed);
  r.right = trial.right;
  r.mode = std::string(mode);
  r.responseMs = trial.responseMs;
  r.replays = trial.replays;
  r.semitones = trial.semitones;
  return r;
}

void TrainingRecorder::completeTimbre() {
  if (!records_.empty() && records_.back().timbre.empty()) records_.back().timbre = markedTimbre(timbres_);
}

void TrainingRecorder::notePlaying() {
  std::lock_guard lock(mutex_);
  completeTimbre();
  if (timbres_.mark) timbres_.mark();
}

void TrainingRecorder::trialJudged(const TrainingTrial& trial) {
  std::lock_guard lock(mutex_);
  records_.push_back(recordOfTrial(trial, mode_));
  records_.back().timbre = markedTimbre(timbres_);
}

// Takes no lock itself: flush locks mutex_, which is not recursive.
void TrainingRecorder::sessionEnded(const TrialLog&) { flush(); }

void TrainingRecorder::flush() {
  std::lock_guard lock(mutex_);
  if (records_.empty()) return;
  completeTimbre();
  stampWithLocalTime(records_, now_());
  // The buffer is emptied before append_ runs, so if append_ throws, these records are not handed
  // on again by a later flush.
  const std::vector<HistoryRecord> records = std::move(records_);
  records_.clear();
  append_(records);
}

}  // namespace vorna
