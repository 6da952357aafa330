/*
 * Runs a training session: draws a note by weight, plays it, judges the answer, gives feedback and
 * lets further notes join once those in play are mastered. Two logs are kept: window_ starts with
 * the carried history and decides mastery, weights and advice, while log_ holds this session alone
 * for the end screen's counts. A judged trial must be in both before the observer, the feedback
 * and the check for a new note follow. The session ends by throwing, and endOfSession() turns what
 * was thrown into a QuizEnd for the pitch test as well.
 */
#include "training/training_session.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quiz/pace.h"
#include "quiz/texts.h"
#include "runtime/program_control.h"
#include "runtime/run_time_error.h"
#include "training/draw_weights.h"
#include "training/note_names.h"
#include "training/semitone_distance.h"
#include "training/training_texts.h"
#include "training/trial_steps.h"

namespace vorna {

namespace {

using namespace trialLayout;

// The training's own rows and colour.
constexpr int compareRow = 16;
constexpr int joinRow = 18;
constexpr int nextKeyRow = 20;
constexpr int resultsFirstRow = 5;
constexpr int rightColour = 3;

// to_string writes the minus itself, and zero stays unsigned.
std::string signedText(int value) { return (value > 0 ? "+" : "") + std::to_string(value); }

class Session {
 public:
  // The history is copied into window_, so the caller's log does not grow with the session. The
  // number of notes is then worked out from that copy, which may already bring in more than the
  // start asked for.
  Session(TrainingServices& services, const TrainingOptions& options)
      : s_(services),
        o_(options),
        random_(options.seed),
        window_(options.start.carried),
        notesInPlay_(notesInPlayFor(window_, options.mastery, options.start.notesInPlay)) {}

  [[noreturn]] void run() {
    setUpScreen();
    // The clock starts once the screen is set up, and then includes feedback and waits for a key
    // as well as answers.
    startMs_ = s_.time.nowMs();
    showHeader(1);
    printAt(messageRow, startText(), textColour);
    for (;;) {
      s_.program.lineCheck();
      // Tested only between trials, so a trial begun just inside the time is still played and
      // judged.
      if (sessionOver(o_.session, trialsDone_, s_.time.nowMs() - startMs_)) break;
      if (!trial()) break;
    }
    endScreen();
  }

 private:
  void setUpScreen() { setUpTrialScreen(s_.screen, trainingText::keyHelp()); }

  void printAt(int row, std::string_view text, int colour) { vorna::printAt(s_.screen, row, text, colour); }

  void blankRow(int row) { vorna::blankRow(s_.screen, row); }

  // Where the session starts from, and whether it carries over.
  std::string startText() const {
    const TrainingStart& start = o_.start;
    if (!start.withHistory) return trainingText::fromTheStart();
    if (start.trialsRead == 0) return trainingText::firstInHistory();
    return trainingText::fromHistory() + std::to_string(start.trialsRead) + trainingText::fromHistoryTrials() +
           std::to_string(notesInPlay_) + trainingText::fromHistoryNotes();
  }

  // The notes in play are always the front of the teaching order, so a note that joins appears at
  // the end of the header and the results.
  std::vector<int> inPlay() const {
    const auto& order = teachingOrder();
    return std::vector<int>(order.begin(), order.begin() + notesInPlay_);
  }

  // The title with the number of the trial under way, and the notes in
  // play.
  void showHeader(int trialNumber) {
    std::string title = trainingText::title();
    title = padRight(title, 60) + trainingText::trialLabel() + std::to_string(trialNumber) + "/" +
            std::to_string(o_.session.trials);
    printAt(titleRow, title, titleColour);
    std::string notes = trainingText::notesLabel();
    for (int pc : inPlay()) {
      notes += ' ';
      notes += pitchClassName(pc);
    }
    printAt(notesRow, notes, notesColour);
  }

  void playInterference() { vorna::playInterference(s_.tones, random_); }

  void waitForKey() { waitForAnyKey(s_.keys, s_.program); }

  // One trial; false when the learner ends the session at the prompt.
  bool trial() {
    const std::vector<int> notes = inPlay();
    // Taken from window_, so notes that went badly in earlier sessions influence the draw from the
    // first trial on.
    const DrawHistory history = drawHistoryOf(window_, notes, o_.mastery);
    const std::vector<double> weights = drawWeights(history.tallies, history.confusions);
    // The weights stand in the same order as notes, which lets the picked index choose the note
    // directly.
    const int pitchClass = notes[pickByWeight(weights, random_.next())];
    const int octave = random_.below(octaveCount) + 1;
    {
      ScreenBatch batch(s_.screen);
      showHeader(trialsDone_ + 1);
      // Goes down to nextKeyRow to clear the last trial's verdict, comparison, joining message and
      // key prompt together.
      for (int row = promptRow; row <= nextKeyRow; ++row) blankRow(row);
    }

    playInterference();
    waitUnits(s_.waits, scaledLimit(afterAnswerUnits, defaultPace));
    if (s_.observer != nullptr) s_.observer->notePlaying();
    const TrialAnswer answer =
        readTrialAnswer(s_.screen, s_.lineInput, s_.tones, s_.time, noteTones(octave, pitchClass));
    if (!answer.pitchClass) return false;
    const std::string& typed = answer.typed;
    const std::optional<int>& answered = answer.pitchClass;
    s_.screen.positionCursor(promptRow, 2);
    s_.screen.setColour(textColour);
    s_.screen.printText(quizText::answerPrompt() + "? " + typed, false);

    TrainingTrial trial;
    // Counted only once there is an answer, so numbers run without gaps and an ended trial does
    // not use one up.
    trial.number = ++trialsDone_;
    trial.pitchClass = pitchClass;
    trial.octave = octave;
    trial.typed = typed;
    trial.answeredPitchClass = *answered;
    trial.right = *answered == pitchClass;
    trial.semitones = semitoneDistance(*answered, pitchClass);
    trial.responseMs = answer.responseMs;
    trial.replays = answer.replays;
    trial.notesInPlay = notesInPlay_;
    const TrialOutcome outcome{pitchClass, *answered, trial.right, static_cast<double>(trial.responseMs)};
    log_.add(outcome);
    // Must come before notesInPlayFor() below, or the answer that completes a note's mastery would
    // count only a trial later.
    window_.add(outcome);
    if (s_.observer != nullptr) s_.observer->trialJudged(trial);
    feedback(trial);

    // Passing the present number as the least keeps notes from dropping out after a bad run.
    const int now = notesInPlayFor(window_, o_.mastery, notesInPlay_);
    if (now > notesInPlay_) {
      notesInPlay_ = now;
      // The count includes the new note, so its index is one less: going from 2 to 3 gives index
      // 2, F. Should several join at once, only the last is named.
      joined_ = teachingOrder()[static_cast<std::size_t>(now - 1)];
      showHeader(trial.number);
      printAt(joinRow, trainingText::allMastered() + std::string(pitchClassName(joined_)) + trainingText::joins(),
              messageColour);
    }
    printAt(nextKeyRow, trainingText::nextKey(), textColour);
    waitForKey();
    return true;
  }

  // Shows the verdict and the time; only a wrong answer also gets the signed error and a
  // comparison by ear.
  void feedback(const TrainingTrial& trial) {
    std::string replayText;
    if (trial.replays > 0) replayText = "  " + trainingText::replays() + std::to_string(trial.replays);
    if (trial.right) {
      printAt(
          verdictRow,
          trainingText::rightVerdict() + std::to_string(trial.responseMs) + trainingText::milliseconds() + replayText,
          rightColour);
      return;
    }
    const std::string right(pitchClassName(trial.pitchClass));
    const std::string typed(pitchClassName(trial.answeredPitchClass));
    printAt(verdictRow,
            trainingText::wrongVerdict() + right + "  " + signedText(trial.semitones) + trainingText::semitones() +
                "  " + std::to_string(trial.responseMs) + trainingText::milliseconds() + replayText,
            textColour);
    printAt(compareRow,
            trainingText::compareLabel() + right + trainingText::arrow() + typed + trainingText::arrow() + right,
            textColour);
    // The right note, the typed one at the same octave, the right one again,
    // an eighth's rest between them.
    s_.tones.playTones("mfL4" + octaveText(trial.octave) + right + "P8" + typed + "P8" + right);
  }

  // Chooses one piece of advice, the first that applies: all twelve notes mastered, a note newly
  // joined, the least accurate note, the slowest note, or simply more trials. Accuracy comes
  // before speed, so a slow note is named only when no note with trials is below the minimum rate.
  std::string nextStep() const {
    const MasteryBounds& bounds = o_.mastery;
    if (notesInPlay_ == pitchClassCount) {
      bool all = true;
      for (int pc : inPlay()) all = all && window_.standing(pc, bounds).mastered;
      if (all) return trainingText::stepAllDone();
    }
    if (joined_ >= 0) return std::string(pitchClassName(joined_)) + trainingText::stepNewNote();
    std::optional<int> weakest, slowest;
    // No rate exceeds 1, so 2.0 lets the first note below the bound be taken. With a minimum of
    // 0.9 and rates of 0.85, 0.7 and 0.7, the second is chosen: the strict comparison keeps the
    // earlier note on a tie.
    double lowestRate = 2.0, slowestMs = 0.0;
    for (int pc : inPlay()) {
      const NoteStanding standing = window_.standing(pc, bounds);
      // A note without trials has rate 0 and would otherwise always count as the weakest.
      if (standing.trials == 0) continue;
      if (standing.rate < bounds.minimumRate && standing.rate < lowestRate) {
        lowestRate = standing.rate;
        weakest = pc;
      }
      if (standing.medianMs && *standing.medianMs > bounds.maximumMedianMs && *standing.medianMs > slowestMs) {
        slowestMs = *standing.medianMs;
        slowest = pc;
      }
    }
    if (weakest) return std::string(pitchClassName(*weakest)) + trainingText::stepPractiseNote();
    if (slowest) return std::string(pitchClassName(*slowest)) + trainingText::stepFaster();
    // Reached when the notes tried are within both bounds but at least one has too few trials to
    // be mastered.
    return trainingText::stepMoreTrials() + std::to_string(bounds.window) + trainingText::stepMoreTrialsEnd();
  }

  [[noreturn]] void endScreen() {
    if (s_.observer != nullptr) s_.observer->sessionEnded(log_);
    TextScreen& screen = s_.screen;
    screen.clearScreen();
    printAt(titleRow, trainingText::resultsTitle(), titleColour);
    int row = resultsFirstRow;
    if (log_.all().empty()) {
      printAt(notesRow, trainingText::noTrials(), textColour);
    } else {
      printAt(notesRow, trainingText::resultsHeader(), notesColour);
      for (int pc : inPlay()) {
        // Counts, rates and times come from this session, but the mastery shown in the row comes
        // from window_. A note not asked today can therefore show dashes and still be mastered.
        const std::vector<TrialOutcome>& trials = log_.of(pc);
        int right = 0;
        std::vector<double> times;
        for (const TrialOutcome& t : trials) {
          // Only right answers give times here, as in the mastery rule; the pitch test's median
          // takes wrong answers too.
          if (!t.right) continue;
          ++right;
          times.push_back(t.responseMs);
        }
        const std::optional<double> median = medianOf(times);
        std::string line = "  " + padRight(std::string(pitchClassName(pc)), 4);
        line += padLeft(std::to_string(trials.size()), 6);
        line += padLeft(trials.empty() ? "--" : std::to_string(right * 100 / static_cast<int>(trials.size())) + "%", 8);
        // Adding a half before cutting off rounds to the nearest millisecond: 1234.5 becomes 1235.
        line += padLeft(median ? std::to_string(static_cast<long long>(*median + 0.5)) : "--", 12);
        line += "  ";
        line += window_.standing(pc, o_.mastery).mastered ? trainingText::mastered() : trainingText::notYet();
        printAt(row++, line, textColour);
      }
    }
    printAt(row + 1, trainingText::nextStepLabel() + nextStep(), messageColour);
    printAt(row + 3, trainingText::endKey(), textColour);
    blankRow(keyHelpRow);
    waitForKey();
    s_.program.endProgram();
  }

  TrainingServices& s_;
  const TrainingOptions& o_;
  TrainingRandom random_;
  TrialLog log_;     // this session's trials: the end screen's figures
  // Must stay declared before notesInPlay_: members are initialised in this order, and the
  // constructor reads window_ to work out that number.
  TrialLog window_;  // the history's carried over, then this session's: mastery and weights
  int notesInPlay_;
  int trialsDone_ = 0;
  // Stays -1 until a note joins; pitch class 0 is C, so zero could not mean none.
  int joined_ = -1;  // the note that joined last in this session
  std::int64_t startMs_ = 0;
};

}  // namespace

void runTrainingSession(TrainingServices& services, const TrainingOptions& options) {
  Session session(services, options);
  session.run();
}

TrainingServices trainingServicesOf(QuizMachine& machine, TrainingTime& time, TrainingObserver* observer) {
  const QuizMachine::ModeParts parts = machine.modeParts();
  // The values are matched by position, so this order has to follow the fields of
  // TrainingServices.
  return {parts.screen, parts.keys, parts.lineInput, parts.tones, parts.program, parts.waits, time, observer};
}

QuizEnd endOfSession(QuizMachine& machine, bool resetTonesFirst, const std::function<void()>& session) {
  const QuizMachine::ModeParts parts = machine.modeParts();
  try {
    // Inside the try, so a break or a run-time error during the reset is reported like one from
    // the session. Exceptions of other types pass through to the caller.
    if (resetTonesFirst) parts.tones.resetTonePlayer();
    session();
  } catch (const ProgramEnd&) {
    return {ProgramEnding::normal, 0, parts.program.failurePosition()};
  } catch (const ProgramBreak&) {
    return {ProgramEnding::breakKey, 0, parts.program.failurePosition()};
  } catch (const RuntimeError& error) {
    // Only this ending carries an error code; the others give 0.
    return {ProgramEnding::errorReport, error.errorCode(), parts.program.failurePosition()};
  }
  // A session never returns; should one, it ended as a program does.
  return {ProgramEnding::normal, 0, parts.program.failurePosition()};
}

QuizEnd runTraining(QuizMachine& machine, TrainingTime& time, const TrainingOptions& options,
                    TrainingObserver* observer, bool resetTonesFirst) {
  TrainingServices services = trainingServicesOf(machine, time, observer);
  return endOfSession(machine, resetTonesFirst, [&] { runTrainingSession(services, options); });
}

}  // namespace vorna
