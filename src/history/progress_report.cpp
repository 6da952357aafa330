/*
 * Turns history records into a progress report in a single pass, without keeping the records
 * themselves. Each record added is compared with the one before it to find where a quiz begins; it
 * then goes into running tallies by note, octave, timbre and week, while the quiz before it is
 * closed and filed whole. The report step closes the last open quiz, then derives trends,
 * confusions, advice and streaks from those tallies. Records must arrive in the order they were
 * written, because quiz boundaries come from comparing neighbours. The quizzes may be out of date
 * order, since the latest ones are picked by date, time and reading order.
 */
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
#include "tone/timbre.h"
#include "training/note_names.h"

namespace vorna {

namespace {

void count(Tally& tally, bool right) {
  tally.asked += 1;
  tally.right += right ? 1 : 0;
}

// The floored rate of the quiz's overall line.
int flooredRate(const Tally& t) {
  // The second argument is the number of wrong answers, not the total asked.
  return static_cast<int>(overallRateOf(Single(t.right), Single(t.asked - t.right)).value());
}

// What was answered, as the quiz compared it: a note name when the folded
// answer is one, else the answer as typed.
std::string answerAsJudged(const std::string& typed) {
  // A note name as the writer spells it is judged as it stands (folding
  // leaves capitals below "K" alone): no round trip through Shift_JIS for
  // each wrong answer of a long history.
  if (teachingPlaceOf(typed) != 0) return typed;
  // Folding works on Shift_JIS text, so the UTF-8 answer is converted there and back. The folded
  // form is used only for the lookup and is dropped when it names no note, so other answers are
  // reported exactly as typed.
  const std::string folded = toUtf8(foldAnswer(sjis(typed)));
  return teachingPlaceOf(folded) != 0 ? folded : typed;
}

// Seconds since midnight of a checked "HH:MM:SS".
int secondsOfDay(const std::string& t) {
  // Reads fixed positions without looking at the length, so the text must already have the full
  // eight characters.
  return ((t[0] - '0') * 10 + (t[1] - '0')) * 3600 + ((t[3] - '0') * 10 + (t[4] - '0')) * 60 + (t[6] - '0') * 10 +
         (t[7] - '0');
}

// A note name's semitone above C; -1 for a text that is no note name.
int semitoneOf(std::string_view name) {
  // Each letter stands at the index of its semitone: C at 0, E at 4, F at 5, B at 11. A sharp adds
  // one through the name's length, so "D#" gives 2 + 2 - 1 = 3, and "B#" wraps from 12 to 0.
  static constexpr std::string_view letters = "C D EF G A B";
  if (name.empty() || name.size() > 2 || (name.size() == 2 && name[1] != '#')) return -1;
  const std::size_t at = letters.find(name[0]);
  if (at == std::string_view::npos) return -1;
  return static_cast<int>(at + name.size() - 1) % 12;
}

// The advice from the tallies of the latest quizzes with the latest notes
// in play, together and per note.
Advice adviceFrom(Advice advice, const std::array<Tally, noteNamesFilled + 1>& byNote) {
  advice.rate = flooredRate(advice.tally);
  const Single notesInPlay = Single::from(std::strtod(advice.notes.c_str(), nullptr));
  // The unit depends on the notes in play, and the same one serves the chance rate and the grading
  // of each single note below.
  const Single unit = rateUnitOf(notesInPlay);
  advice.chanceRate = static_cast<int>(unit.value());
  const int whole = static_cast<int>(std::floor(notesInPlay.value()));
  // A further note is advised only on a full set of quizzes with a high enough rate, and while a
  // note is left to add. With "3" in play, the next is the note at place 4.
  if (advice.quizzes == adviceQuizzes && advice.rate >= advanceAtRate && whole < noteNamesFilled) {
    advice.notesNext = whole + 1;
    advice.nextNote = noteAtTeachingPlace(advice.notesNext);
  }
  for (int place = 1; place <= noteNamesFilled; ++place) {
    const Tally& t = byNote[static_cast<std::size_t>(place)];
    // A note not asked in these quizzes has no rate and must not be listed as below chance.
    if (t.asked == 0) continue;
    const Single rate(flooredRate(t));
    if (gradeStepOf(rate, unit) < Single(1))
      advice.belowChance.emplace_back(noteAtTeachingPlace(place), flooredRate(t));
  }
  return advice;
}

}  // namespace

namespace {

// Keeps `quiz` among the latest `limit` quizzes of `latest` (ordered by
// key, oldest first).
void keepLatest(
    std::vector<std::pair<std::tuple<std::string, std::string, std::uint64_t>, std::array<Tally, 13>>>& latest,
    const std::tuple<std::string, std::string, std::uint64_t>& key, const std::array<Tally, 13>& quiz,
    std::size_t limit) {
  // A full list drops a quiz older than all it holds. Otherwise the quiz is inserted in key order
  // and the oldest entry makes room, so quizzes read out of date order still end up in the right
  // places.
  if (latest.size() == limit && key < latest.front().first) return;
  const auto at = std::upper_bound(latest.begin(), latest.end(), key,
                                   [](const auto& k, const auto& entry) { return k < entry.first; });
  latest.insert(at, {key, quiz});
  if (latest.size() > limit) latest.erase(latest.begin());
}

}  // namespace

namespace {

bool isQuizMode(const std::string& mode) { return mode.empty() || mode == quizMode; }

// The named timbres take the first indices and the gm ones follow. The assertion stops the build
// if a named timbre is added without moving this boundary, which would make the two groups share
// tallies.
constexpr std::size_t gmTimbres = 6;  // where gm:1 stands among the timbres' tallies
static_assert(soundingTimbres.size() == gmTimbres);

// A checked timbre's place among the tallies; npos for none.
std::size_t timbreIndex(const std::string& timbre) {
  if (timbre.empty()) return std::string::npos;
  for (std::size_t i = 0; i < soundingTimbres.size(); ++i)
    if (timbre == timbreName(soundingTimbres[i])) return i;
  // "gm:1" gives 6 + 1 - 1 = 6, the first index after the named timbres. The upper end is not
  // checked here; the caller compares the index with the size of its tallies.
  if (timbre.rfind("gm:", 0) == 0) return gmTimbres + static_cast<std::size_t>(std::atoi(timbre.c_str() + 3) - 1);
  return std::string::npos;
}

// The inverse of timbreIndex; the two must change together.
std::string timbreAt(std::size_t index) {
  if (index < gmTimbres) return std::string(timbreName(soundingTimbres[index]));
  return "gm:" + std::to_string(index - gmTimbres + 1);
}

}  // namespace

bool startsQuiz(const HistoryRecord& r, const HistoryRecord& previous) {
  // Question numbers rise within a quiz, so an equal or lower one begins another, even in the same
  // second. Number 0 means the file had none, and then only the other fields can tell quizzes
  // apart.
  if (r.question != 0 && r.question <= previous.question) return true;
  return r.date != previous.date || r.time != previous.time || r.pace != previous.pace || r.mode != previous.mode ||
         r.unfinished != previous.unfinished || (isQuizMode(r.mode) && r.notes != previous.notes);
}

// These bounds size the bitmap of practised days, and day numbers are turned into bit positions by
// subtracting the first one.
const int ProgressTally::firstDayNumber = dayNumberOf({0, 1, 1});
const int ProgressTally::lastDayNumber = dayNumberOf({9999, 12, 31});

// Counts times in bins a quarter octave wide, so memory stays fixed however many there are. 800 ms
// is 8 times 100, three octaves up, and falls in bin 12. Times up to 100 ms share bin 0, very long
// ones the last bin, and negative ones are ignored.
void ResponseTimes::add(std::int64_t ms) {
  if (ms < 0) return;
  const double quarters = ms <= 100 ? 0.0 : std::floor(4.0 * std::log2(static_cast<double>(ms) / 100.0));
  const auto bin = static_cast<std::size_t>(std::min(quarters, static_cast<double>(bins - 1)));
  ++counts_[bin];
  ++total_;
}

std::optional<double> ResponseTimes::medianMs() const {
  if (total_ == 0) return std::nullopt;
  const std::uint32_t middle = (total_ + 1) / 2;  // the lower median's place, from 1
  std::uint32_t seen = 0;
  std::size_t bin = 0;
  // The loop stops short of the last bin, which is the answer by default when the middle lies in
  // no earlier one.
  for (; bin + 1 < bins; ++bin) {
    seen += counts_[bin];
    if (seen >= middle) break;
  }
  // Gives the middle of the bin on the logarithmic scale, not an exact time: bin 12 reads as 100 *
  // 2^3.125, about 872 ms.
  return 100.0 * std::exp2((static_cast<double>(bin) + 0.5) / 4.0);
}

std::optional<int> Tally::rate() const {
  if (asked == 0) return std::nullopt;
  // As the results table: the single quotient times 100, rounded halves
  // away from zero by the field.
  const Single r = Single(right) / Single(asked) * Single(100);
  return static_cast<int>(std::round(r.value()));
}

// The test for a new quiz repeats startsQuiz on the stored fields of the previous record, so a
// change to one must be made in the other. The date must be a valid ISO date, as its parsed value
// is used unchecked, and the note and octave serve directly as indices.
void ProgressTally::add(const HistoryRecord& r) {
  // As startsQuiz: a training session whose notes in play grew is one.
  const bool starts = !inQuiz_ || (r.question != 0 && r.question <= question_) || r.date != date_ || r.time != time_ ||
                      r.pace != pace_ || r.mode != mode_ || r.unfinished != quizUnfinished_ ||
                      (isQuizMode(r.mode) && r.notes != quizNotes_);
  carry_.add(r);
  if (starts) {
    // The finished quiz must be filed before the lines below overwrite its date, mode and tallies.
    if (inQuiz_) endQuiz();
    inQuiz_ = true;
    date_ = r.date;
    time_ = r.time;
    pace_ = r.pace;
    quizNotes_ = r.notes;
    mode_ = r.mode;
    quizUnfinished_ = r.unfinished;
    day_ = dayNumberOf(*parseIsoDate(r.date));
    quizQuestions_ = 0;
    quiz_ = {};
    quizIsTest_ = r.mode == "test";
    quizErrors_ = {};
    // ISO dates sort as text in calendar order, so no parsing is needed to compare them.
    if (report_.firstDate.empty() || r.date < report_.firstDate) report_.firstDate = r.date;
    if (r.date > report_.lastDate) report_.lastDate = r.date;
  }
  question_ = r.question;
  ++quizQuestions_;
  const auto place = static_cast<std::size_t>(teachingPlaceOf(r.note));
  NoteProgress& n = notes_[place];
  count(n.all, r.right);
  // Both windows include today, hence 29 and 6 rather than 30 and 7. A day after today falls in
  // neither.
  if (day_ <= today_ && day_ >= today_ - 29) count(n.last30Days, r.right);
  if (day_ <= today_ && day_ >= today_ - 6) count(n.last7Days, r.right);
  count(quiz_[place], r.right);
  if (day_ <= today_ && today_ - day_ < 7 * chartWeeks) {
    // Weeks are counted back from today, not by the calendar: 0 to 6 days ago is index 0, and 10
    // days ago is index 1.
    WeekProgress& week = weeks_[static_cast<std::size_t>((today_ - day_) / 7)];
    count(week.notes[place], r.right);
    if (r.responseMs) week.times[place].add(*r.responseMs);
    week.test = week.test || quizIsTest_;
  }
  count(octaves_[static_cast<std::size_t>(r.octave)], r.right);
  // A timbre that is not known gives npos, which fails the size check and is left out.
  if (const std::size_t timbre = timbreIndex(r.timbre); timbre < timbres_.size()) count(timbres_[timbre], r.right);
  if (quizIsTest_) {
    const int asked = semitoneOf(r.note);
    const int answered = r.right ? asked : semitoneOf(answerAsJudged(r.typed));
    if (asked >= 0 && answered >= 0) {
      const int distance = std::abs(asked - answered);
      quizErrors_.asked += 1;
      // Here `right` holds a sum of semitone distances, not a count of right answers. The distance
      // goes the shorter way round the octave: C answered as B is 11 apart, counted as 1.
      quizErrors_.right += std::min(distance, 12 - distance);
    }
  }
  if (!r.right) {
    const std::string judged = answerAsJudged(r.typed);
    if (const int answered = teachingPlaceOf(judged); answered != 0) {
      ++noteConfusions_[place][static_cast<std::size_t>(answered)];
    } else {
      // Answers that are not note names are cut to 64 bytes and held in a bounded map. Once it is
      // full, texts already in it keep counting and new ones are dropped.
      std::pair<int, std::string> key{static_cast<int>(place), judged.substr(0, 64)};
      const auto found = otherConfusions_.find(key);
      if (found != otherConfusions_.end())
        ++found->second;
      else if (otherConfusions_.size() < maxOtherAnswers)
        otherConfusions_.emplace(std::move(key), 1);
    }
  }
}

// Files the quiz held in the current fields. It runs when the next quiz starts and once more from
// the report, so the last quiz is counted too.
void ProgressTally::endQuiz() {
  report_.quizzes += 1;
  report_.questions += quizQuestions_;
  if (mode_ == trainMode) {
    report_.trainingSessions += 1;
    report_.trainingTrials += quizQuestions_;
  }
  if (quizIsTest_) report_.tests += 1;
  if (day_ > today_) {
    report_.futureQuizzes += 1;
    report_.futureQuestions += quizQuestions_;
  }
  if (quizUnfinished_) {
    report_.unfinishedQuizzes += 1;
    report_.unfinishedQuestions += quizQuestions_;
  }
  // The running number keeps keys distinct when two quizzes share a date and time; the one read
  // later counts as the later.
  const QuizKey key{date_, time_, quizzesRead_++};
  // A quiz cut short is in neither the trend nor the advice: its rate is
  // not that of a whole quiz.
  if (!quizUnfinished_) {
    keepLatest(trend_, key, quiz_, trendQuizzes);
    if (!latestKey_ || key > *latestKey_) {
      latestKey_ = key;
      latestNotes_ = quizNotes_;
    }
  }

  const int end = secondsOfDay(time_);
  // The length of a quiz is estimated from the time since the previous quiz of that day. The gap
  // counts only if it is positive and under 20 seconds a question; otherwise 10 seconds a question
  // is assumed. For 20 questions, a gap of 300 s is taken as it is, while one of 900 s gives 200
  // s.
  const int gap = previousEndDay_ == day_ && previousEndSecond_ >= 0 ? end - previousEndSecond_ : -1;
  const int seconds = gap > 0 && gap < 20 * quizQuestions_ ? gap : 10 * quizQuestions_;
  previousEndDay_ = day_;
  previousEndSecond_ = end;
  // Every day practised, as one bit of the years 0000 to 9999 (the dates
  // a record can hold): 456 KiB however long the history.
  if (daysPractised_.empty()) daysPractised_.resize(static_cast<std::size_t>(lastDayNumber - firstDayNumber) / 64 + 1);
  const auto bit = static_cast<std::size_t>(day_ - firstDayNumber);
  daysPractised_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  if (day_ <= today_ && day_ > today_ - 14) {
    // Index 13 is today and index 0 is 13 days earlier.
    DayPractice& practice = recentDays_[static_cast<std::size_t>(day_ - (today_ - 13))];
    practice.questions += quizQuestions_;
    practice.seconds += seconds;
  }
  if (!anyDay_ || day_ < firstDay_) firstDay_ = day_;
  anyDay_ = true;
  if (quizIsTest_ && (!lastTestKey_ || key > *lastTestKey_)) {
    Tally tally;
    for (const Tally& t : quiz_) {
      tally.asked += t.asked;
      tally.right += t.right;
    }
    // The age in days stays 0 here and is filled in when the report is made.
    lastTest_ = TestResult{date_, 0, tally, std::nullopt};
    if (quizErrors_.asked > 0) lastTest_->meanError = static_cast<double>(quizErrors_.right) / quizErrors_.asked;
    lastTestDay_ = day_;
    lastTestKey_ = key;
  }
  // Practice days, times and the last test above include quizzes cut short; the quizzes kept for
  // the advice below do not.
  if (quizUnfinished_) return;
  keepLatest(byNoteCount_[quizNotes_], key, quiz_, adviceQuizzes);
  // The latest count used goes last; the least recent beyond the bound is
  // forgotten.
  if (noteCountOrder_.empty() || noteCountOrder_.back() != quizNotes_) {
    const auto used = std::find(noteCountOrder_.begin(), noteCountOrder_.end(), quizNotes_);
    if (used != noteCountOrder_.end()) noteCountOrder_.erase(used);
    noteCountOrder_.push_back(quizNotes_);
  }
  if (noteCountOrder_.size() > maxNoteCounts) {
    byNoteCount_.erase(noteCountOrder_.front());
    noteCountOrder_.pop_front();
  }
}

// Call this once, after the last record: it closes the open quiz, so a second call with nothing
// added returns an empty report.
ProgressReport ProgressTally::report() {
  if (!inQuiz_) return {};
  endQuiz();
  inQuiz_ = false;
  ProgressReport report = report_;
  for (int place = 1; place <= noteNamesFilled; ++place) {
    NoteProgress n = notes_[static_cast<std::size_t>(place)];
    if (n.all.asked == 0) continue;
    n.name = noteAtTeachingPlace(place);
    // Each kept quiz adds one entry, empty where the note was not asked, so the trends of all
    // notes line up quiz by quiz.
    for (const KeyedQuiz& quiz : trend_) n.trend.push_back(quiz.second[static_cast<std::size_t>(place)].rate());
    report.notes.push_back(std::move(n));
  }
  // This fills in entries of the note list, so it has to follow the loop that builds it.
  if (report.trainingTrials > 0) addTrainingStanding(report);
  for (int octave = 1; octave <= 5; ++octave) {
    const Tally& t = octaves_[static_cast<std::size_t>(octave)];
    if (t.asked != 0) report.octaves.push_back({octave, t});
  }
  for (std::size_t i = 0; i < timbres_.size(); ++i)
    if (timbres_[i].asked != 0) report.timbres.push_back({timbreAt(i), timbres_[i]});

  // Most frequent first; among equals in teaching order, then by the text.
  std::vector<std::pair<std::pair<int, std::string>, int>> confusions(otherConfusions_.begin(), otherConfusions_.end());
  for (int heard = 1; heard <= noteNamesFilled; ++heard) {
    for (int answered = 1; answered <= noteNamesFilled; ++answered) {
      const int times = noteConfusions_[static_cast<std::size_t>(heard)][static_cast<std::size_t>(answered)];
      if (times > 0) confusions.push_back({{heard, noteAtTeachingPlace(answered)}, times});
    }
  }
  std::sort(confusions.begin(), confusions.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  for (const auto& [key, times] : confusions) {
    if (report.confusions.size() == confusionsShown) break;
    report.confusions.push_back({noteAtTeachingPlace(key.first), key.second, times});
  }

  // The advice rests on whole quizzes: none when every quiz was cut short.
  if (latestKey_) {
    Advice advice;
    advice.notes = latestNotes_;
    std::array<Tally, noteNamesFilled + 1> byNote{};
    for (const KeyedQuiz& quiz : byNoteCount_[latestNotes_]) {
      ++advice.quizzes;
      for (int place = 1; place <= noteNamesFilled; ++place) {
        const Tally& t = quiz.second[static_cast<std::size_t>(place)];
        byNote[static_cast<std::size_t>(place)].asked += t.asked;
        byNote[static_cast<std::size_t>(place)].right += t.right;
        advice.tally.asked += t.asked;
        advice.tally.right += t.right;
      }
    }
    report.advice = adviceFrom(std::move(advice), byNote);
  }

  // Streaks over the days up to today, in calendar order.
  int run = 0, previous = 0;
  // The bitmap ends at lastDayNumber, so a later today must not lead the loop past it.
  const int lastDay = std::min(today_, lastDayNumber);
  for (int day = firstDay_; day <= lastDay; ++day) {
    const auto bit = static_cast<std::size_t>(day - firstDayNumber);
    const std::uint64_t word = daysPractised_[bit / 64];
    if (word == 0 && bit % 64 == 0) {  // 64 days without practice at once
      // The loop's own increment adds the 64th day. The skip is taken only at the first bit of a
      // word, so it lands exactly on the next word.
      day += 63;
      continue;
    }
    if ((word >> (bit % 64) & 1) == 0) continue;
    ++report.days.practised;
    run = run > 0 && day == previous + 1 ? run + 1 : 1;
    previous = day;
    report.days.longestStreak = std::max(report.days.longestStreak, run);
  }
  // A streak that reached yesterday still stands, as today may yet be practised.
  report.days.currentStreak = run > 0 && previous >= today_ - 1 ? run : 0;
  // The tallies run from the latest week backwards; the report lists the oldest week first.
  report.weeks.assign(weeks_.rbegin(), weeks_.rend());
  for (int i = 0; i < 14; ++i) {
    DayPractice practice = recentDays_[static_cast<std::size_t>(i)];
    practice.day = today_ - 13 + i;
    report.days.last14.push_back(practice);
  }
  if (lastTest_) {
    report.lastTest = lastTest_;
    report.lastTest->daysAgo = today_ - lastTestDay_;
  }
  // Without any test, the seven days count from the first day practised. A test is called due only
  // if there was also practice within the last seven days.
  const int since = lastTest_ ? lastTestDay_ : firstDay_;
  const bool practisedThisWeek = std::any_of(report.days.last14.begin() + 7, report.days.last14.end(),
                                             [](const DayPractice& d) { return d.questions > 0; });
  report.testDue = practisedThisWeek && today_ - since >= 7;
  return report;
}

void ProgressTally::addTrainingStanding(ProgressReport& report) const {
  const TrainingStart start = carry_.start();
  const auto pitchClassOf = [](const std::string& name) {
    for (int pc = 0; pc < pitchClassCount; ++pc)
      if (pitchClassName(pc) == name) return pc;
    return -1;
  };
  for (NoteProgress& n : report.notes) {
    const int pc = pitchClassOf(n.name);
    // A note with no carried trials keeps its defaults, so it shows neither a median nor mastery
    // from training.
    if (pc < 0 || start.carried.of(pc).empty()) continue;
    const NoteStanding standing = start.carried.standing(pc, mastery_);
    n.medianMs = standing.medianMs;
    n.mastered = standing.mastered;
  }
  // What the next session starts with: the notes in play as the history
  // left them, and one more for as long as all of them are mastered.
  TrainingAdvice advice;
  advice.bounds = mastery_;
  advice.notesInPlay = notesInPlayFor(start.carried, mastery_, start.notesInPlay);
  const std::array<int, pitchClassCount>& order = teachingOrder();
  for (int place = 0; place < advice.notesInPlay; ++place) {
    const int pc = order[static_cast<std::size_t>(place)];
    if (!start.carried.standing(pc, mastery_).mastered) advice.notMastered.emplace_back(pitchClassName(pc));
  }
  const int last = order[static_cast<std::size_t>(advice.notesInPlay - 1)];
  // The last note in play has just joined if the count grew beyond what the history left and that
  // note has no trials yet. It is then named as the next note and the list of unmastered notes is
  // emptied; otherwise the next note is the first one not yet in play, if there is one.
  advice.nextJustJoined = advice.notesInPlay > start.notesInPlay && start.carried.of(last).empty();
  if (advice.nextJustJoined) {
    advice.nextNote = std::string(pitchClassName(last));
    advice.notMastered.clear();
  } else if (advice.notesInPlay < pitchClassCount) {
    advice.nextNote = std::string(pitchClassName(order[static_cast<std::size_t>(advice.notesInPlay)]));
  }
  report.trainingAdvice = std::move(advice);
}

ProgressReport buildProgressReport(const std::vector<HistoryRecord>& records, int today) {
  ProgressTally tally(today);
  for (const HistoryRecord& r : records) tally.add(r);
  return tally.report();
}

}  // namespace vorna
