#pragma once
// Takes the history's records from the quiz as it runs: one per judged
// answer (mode "quiz", with its response time and its note's timbre),
// handed on together once the results are reached. A quiz that ends
// before its results (a break, an error, the terminal gone, an ending
// signal) has its answers handed on by handOnUnfinished, marked
// unfinished. Only the observer's events are timed: the quiz's screens
// and timing are its own.
//
// Threads: the observer's events come on the quiz's thread;
// handOnUnfinished may come from another (the signal thread at an ending
// signal) at any moment. Each runs under the recorder's lock, the hand-on
// of its records included, so an append under way is finished before
// another begins and no answer is handed on twice.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "history/history_record.h"
#include "quiz/quiz_observer.h"

namespace vorna {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// Where a record's timbre comes from: the sound path. mark() is called
// just before a question's note is queued; timbre() then names the
// timbre of the first note started since ("" until it has started, or
// without a sound path). Either may be empty: the records name no timbre.
struct NoteTimbreSource {
  std::function<void()> mark;
  std::function<std::string()> timbre;
};

// The timbre of the note marked, "" when not known (yet).
std::string markedTimbre(const NoteTimbreSource& source);

// The record of the answer just judged (date and time left empty):
// expectedName, octave, the typed and the folded answer, the pace digit
// and the notes in play from the state.
HistoryRecord recordOfAnswer(const QuizState& state);

class QuizRecorder : public QuizObserver {
 public:
  using Now = std::function<LocalDateTime()>;
  // Gets the records of one completed quiz, to be written at once.
  using Append = std::function<void(const std::vector<HistoryRecord>&)>;

  // Milliseconds on a monotonic clock: each answer's response time runs
  // from its note (see NoteHeard) to its verdict. Without it the records
  // carry none.
  using SteadyMs = std::function<std::int64_t()>;

  // When the question's note was heard: the number of the last note
  // queued (the question's, asked right after it is queued) and the
  // moment, on steadyMs's clock, that note's first sample was heard, none
  // when the output cannot tell. With it the response time runs from that
  // moment; without it, or when none is told, from the queueing.
  struct NoteHeard {
    std::function<std::uint64_t()> lastQueued;
    std::function<std::optional<std::int64_t>(std::uint64_t)> heardMs;
  };

  QuizRecorder(Now now, Append append, SteadyMs steadyMs = {}, NoteTimbreSource timbres = {}, NoteHeard heard = {})
      : now_(std::move(now)),
        append_(std::move(append)),
        steadyMs_(std::move(steadyMs)),
        timbres_(std::move(timbres)),
        heard_(std::move(heard)) {}

  void questionDrawing(const QuizState& state) override;
  void questionPlayed(const QuizState& state) override;
  void answerJudged(const QuizState& state) override;
  void resultsReached(const QuizState& state) override;

  // The answers of a quiz that has not reached its results, marked
  // unfinished, with the date and time of now; nothing when there are
  // none. Any thread.
  void handOnUnfinished();

 private:
  // The last record's timbre, when its note started after its answer.
  void completeTimbre();

  Now now_;
  Append append_;
  SteadyMs steadyMs_;
  NoteTimbreSource timbres_;
  NoteHeard heard_;
  std::mutex mutex_;  // guards what follows
  std::optional<std::int64_t> playedMs_;
  std::optional<std::uint64_t> playedNote_;
  std::vector<HistoryRecord> records_;
};

// Gives every record the local date and time `at`: a quiz's or a
// session's records all carry the moment they were written.
void stampWithLocalTime(std::vector<HistoryRecord>& records, const LocalDateTime& at);

}  // namespace vorna
