#include "history/progress_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "history/civil_date.h"
#include "quiz/answer.h"
#include "quiz/note_table.h"
#include "quiz/results.h"
#include "runtime/shift_jis.h"
#include "runtime/single.h"

namespace vorna {

namespace {

// One quiz of the history: its records' range and what they share.
struct QuizSpan {
  std::size_t begin = 0, end = 0;
  int day = 0;
};

bool startsQuiz(const HistoryRecord& r, const HistoryRecord& previous) {
  if (r.question != 0 && r.question <= previous.question) return true;
  return r.date != previous.date || r.time != previous.time || r.pace != previous.pace || r.notes != previous.notes;
}

std::vector<QuizSpan> quizzesOf(const std::vector<HistoryRecord>& records) {
  std::vector<QuizSpan> quizzes;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == 0 || startsQuiz(records[i], records[i - 1])) {
      if (!quizzes.empty()) quizzes.back().end = i;
      quizzes.push_back({i, i, dayNumberOf(*parseIsoDate(records[i].date))});
    }
  }
  if (!quizzes.empty()) quizzes.back().end = records.size();
  return quizzes;
}

void count(Tally& tally, bool right) {
  tally.asked += 1;
  tally.right += right ? 1 : 0;
}

// The floored rate of the quiz's overall line.
int flooredRate(const Tally& t) {
  return static_cast<int>(overallRateOf(Single(t.right), Single(t.asked - t.right)).value());
}

// What was answered, as the quiz compared it: a note name when the folded
// answer is one, else the answer as typed.
std::string answerAsJudged(const std::string& typed) {
  const std::string folded = toUtf8(foldAnswer(sjis(typed)));
  return teachingPlaceOf(folded) != 0 ? folded : typed;
}

std::vector<Confusion> confusionsOf(const std::vector<HistoryRecord>& records) {
  std::map<std::pair<int, std::string>, int> counts;  // (place heard, typed) -> times
  for (const HistoryRecord& r : records)
    if (!r.right) ++counts[{teachingPlaceOf(r.note), answerAsJudged(r.typed)}];
  std::vector<std::pair<std::pair<int, std::string>, int>> sorted(counts.begin(), counts.end());
  // Most frequent first; the map's order (teaching order, then the text) among equals.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<Confusion> out;
  for (const auto& [key, times] : sorted) {
    if (out.size() == confusionsShown) break;
    out.push_back({noteAtTeachingPlace(key.first), key.second, times});
  }
  return out;
}

Advice adviceFrom(const std::vector<HistoryRecord>& records, const std::vector<QuizSpan>& quizzes) {
  Advice advice;
  advice.notes = records[quizzes.back().begin].notes;
  std::array<Tally, noteNamesFilled + 1> byNote{};
  for (auto q = quizzes.rbegin(); q != quizzes.rend() && advice.quizzes < adviceQuizzes; ++q) {
    if (records[q->begin].notes != advice.notes) continue;
    ++advice.quizzes;
    for (std::size_t i = q->begin; i < q->end; ++i) {
      count(advice.tally, records[i].right);
      count(byNote[static_cast<std::size_t>(teachingPlaceOf(records[i].note))], records[i].right);
    }
  }
  advice.rate = flooredRate(advice.tally);
  const Single notesInPlay = Single::from(std::strtod(advice.notes.c_str(), nullptr));
  const Single unit = rateUnitOf(notesInPlay);
  advice.chanceRate = static_cast<int>(unit.value());
  const int whole = static_cast<int>(std::floor(notesInPlay.value()));
  if (advice.quizzes == adviceQuizzes && advice.rate >= advanceAtRate && whole < noteNamesFilled) {
    advice.notesNext = whole + 1;
    advice.nextNote = noteAtTeachingPlace(advice.notesNext);
  }
  for (int place = 1; place <= noteNamesFilled; ++place) {
    const Tally& t = byNote[static_cast<std::size_t>(place)];
    if (t.asked == 0) continue;
    const Single rate(flooredRate(t));
    if (gradeStepOf(rate, unit) < Single(1))
      advice.belowChance.emplace_back(noteAtTeachingPlace(place), flooredRate(t));
  }
  return advice;
}

}  // namespace

std::optional<int> Tally::rate() const {
  if (asked == 0) return std::nullopt;
  // As the results table: the single quotient times 100, rounded halves
  // away from zero by the field.
  const Single r = Single(right) / Single(asked) * Single(100);
  return static_cast<int>(std::round(r.value()));
}

ProgressReport buildProgressReport(const std::vector<HistoryRecord>& records, int today) {
  ProgressReport report;
  if (records.empty()) return report;
  const std::vector<QuizSpan> quizzes = quizzesOf(records);
  report.quizzes = static_cast<int>(quizzes.size());
  report.questions = static_cast<int>(records.size());
  report.firstDate = records.front().date;
  report.lastDate = records.front().date;

  std::array<NoteProgress, noteNamesFilled + 1> notes{};
  std::array<OctaveProgress, 6> octaves{};
  const std::size_t trendFrom = quizzes.size() > trendQuizzes ? quizzes.size() - trendQuizzes : 0;
  for (std::size_t q = 0; q < quizzes.size(); ++q) {
    const QuizSpan& quiz = quizzes[q];
    std::array<Tally, noteNamesFilled + 1> inQuiz{};
    for (std::size_t i = quiz.begin; i < quiz.end; ++i) {
      const HistoryRecord& r = records[i];
      const auto place = static_cast<std::size_t>(teachingPlaceOf(r.note));
      NoteProgress& n = notes[place];
      count(n.all, r.right);
      if (quiz.day <= today && quiz.day >= today - 29) count(n.last30Days, r.right);
      if (quiz.day <= today && quiz.day >= today - 6) count(n.last7Days, r.right);
      count(inQuiz[place], r.right);
      count(octaves[static_cast<std::size_t>(r.octave)].all, r.right);
    }
    if (quiz.day > today) {
      report.futureQuizzes += 1;
      report.futureQuestions += static_cast<int>(quiz.end - quiz.begin);
    }
    const std::string& date = records[quiz.begin].date;
    if (date < report.firstDate) report.firstDate = date;
    if (date > report.lastDate) report.lastDate = date;
    if (q < trendFrom) continue;
    for (int place = 1; place <= noteNamesFilled; ++place)
      notes[static_cast<std::size_t>(place)].trend.push_back(inQuiz[static_cast<std::size_t>(place)].rate());
  }
  for (int place = 1; place <= noteNamesFilled; ++place) {
    NoteProgress& n = notes[static_cast<std::size_t>(place)];
    if (n.all.asked == 0) continue;
    n.name = noteAtTeachingPlace(place);
    report.notes.push_back(std::move(n));
  }
  for (int octave = 1; octave <= 5; ++octave) {
    if (octaves[static_cast<std::size_t>(octave)].all.asked == 0) continue;
    octaves[static_cast<std::size_t>(octave)].octave = octave;
    report.octaves.push_back(octaves[static_cast<std::size_t>(octave)]);
  }
  report.confusions = confusionsOf(records);
  report.advice = adviceFrom(records, quizzes);
  return report;
}

}  // namespace vorna
