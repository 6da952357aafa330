/*
 * Runs the test from its first screen to its results. The constructor fixes the notes tested, and
 * run() repeats trial() until the asked number is reached or the learner ends at the prompt; both
 * ways lead to endScreen(), which leaves by an exception. An answered trial is stored twice:
 * trials_ feeds the results, while log_ is what the observer gets at the end. The outer functions
 * gather the machine's parts and turn that exception into a QuizEnd.
 */
#include "training/pitch_test_session.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quiz/pace.h"
#include "quiz/texts.h"
#include "training/draw_weights.h"
#include "training/note_names.h"
#include "training/pitch_test_results.h"
#include "training/pitch_test_texts.h"
#include "training/semitone_distance.h"
#include "training/training_texts.h"
#include "training/trial_steps.h"

namespace vorna {

namespace {

using namespace trialLayout;

constexpr int resultsFirstRow = 5;

// Rounds to the nearest whole percent: a chance of 1/12 shows as 8%.
std::string percentText(double rate) { return std::to_string(static_cast<int>(std::lround(rate * 100.0))) + "%"; }

std::string fixedText(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Three decimals would show 0.0004 as 0.000, so small values are given as a bound.
std::string pValueText(double p) { return p < 0.001 ? "p < 0.001" : "p = " + fixedText(p, 3); }

class PitchTest {
 public:
  PitchTest(TrainingServices& services, const PitchTestOptions& options)
      : s_(services), o_(options), random_(options.seed) {
    const auto& order = teachingOrder();
    // Needs notes to be no more than the twelve of the order, or the range runs past its end.
    tested_.assign(order.begin(), order.begin() + options.notes);
  }

  [[noreturn]] void run() {
    setUpTrialScreen(s_.screen, pitchTestText::keyHelp());
    showHeader(1);
    printAt(messageRow, pitchTestText::noFeedback() + "  " + conditions(), textColour);
    // The count is of answered trials, since trial() stores nothing when the learner ends at the
    // prompt.
    while (static_cast<int>(trials_.size()) < o_.trials) {
      s_.program.lineCheck();
      if (!trial()) break;
    }
    endScreen();
  }

 private:
  void printAt(int row, std::string_view text, int colour) { vorna::printAt(s_.screen, row, text, colour); }

  // "音色 square  オクターブ 1-5"
  std::string conditions() const {
    return pitchTestText::timbreLabel() + std::string(timbreName(o_.timbre)) + "  " + pitchTestText::octaveLabel() +
           (o_.octave ? std::to_string(*o_.octave) : pitchTestText::allOctaves());
  }

  void showHeader(int trialNumber) {
    const std::string title = padRight(pitchTestText::title(), 60) + trainingText::trialLabel() +
                              std::to_string(trialNumber) + "/" + std::to_string(o_.trials);
    printAt(titleRow, title, titleColour);
    std::string notes = trainingText::notesLabel();
    for (int pc : tested_) {
      notes += ' ';
      notes += pitchClassName(pc);
    }
    printAt(notesRow, notes, notesColour);
  }

  // The next note: every note once a round, in an order shuffled afresh.
  int nextNote() {
    // A new round starts only when the deck is used up, so after each full round the counts per
    // note are equal. Rounds are shuffled independently, and the last note of one may also open
    // the next.
    if (deck_.empty()) {
      deck_ = tested_;
      // Swaps each place, from the last down, with one drawn from those up to and including
      // itself, which makes all orders equally likely given even draws. The deck must not be empty
      // here, because size() - 1 would wrap round.
      for (std::size_t i = deck_.size() - 1; i > 0; --i)
        std::swap(deck_[i], deck_[static_cast<std::size_t>(random_.below(static_cast<int>(i + 1)))]);
    }
    const int note = deck_.back();
    deck_.pop_back();
    return note;
  }

  // One trial; false when the learner ends the test at the prompt.
  bool trial() {
    const int pitchClass = nextNote();
    // A held-out octave takes no draw from random_, so the same seed leads to another sequence
    // than with free octaves.
    const int octave = o_.octave ? *o_.octave : random_.below(octaveCount) + 1;
    {
      // The batch closes with this block, before the first interference note; the header and the
      // cleared rows belong to the trial about to sound.
      ScreenBatch batch(s_.screen);
      showHeader(static_cast<int>(trials_.size()) + 1);
      for (int row = promptRow; row <= verdictRow; ++row) blankRow(s_.screen, row);
    }
    playInterference(s_.tones, random_);
    waitUnits(s_.waits, scaledLimit(afterAnswerUnits, defaultPace));
    // Told after the interference notes and the wait, just before the note itself, as the
    // observer's contract asks.
    if (s_.observer != nullptr) s_.observer->notePlaying();
    const TrialAnswer answer =
        readTrialAnswer(s_.screen, s_.lineInput, s_.tones, s_.time, noteTones(octave, pitchClass));
    // Leaving here keeps the unanswered trial out of trials_, log_ and the observer's reports, so
    // it cannot lower the rate.
    if (!answer.pitchClass) return false;

    TrainingTrial trial;
    trial.number = static_cast<int>(trials_.size()) + 1;
    trial.pitchClass = pitchClass;
    trial.octave = octave;
    trial.typed = answer.typed;
    trial.answeredPitchClass = *answer.pitchClass;
    trial.right = *answer.pitchClass == pitchClass;
    trial.semitones = semitoneDistance(*answer.pitchClass, pitchClass);
    trial.responseMs = answer.responseMs;
    trial.replays = answer.replays;
    trial.notesInPlay = o_.notes;
    trials_.push_back(trial);
    // TrialOutcome has no semitones, which is why the results are worked out from trials_ and not
    // from this log.
    log_.add({pitchClass, *answer.pitchClass, trial.right, static_cast<double>(trial.responseMs)});
    if (s_.observer != nullptr) s_.observer->trialJudged(trial);
    return true;
  }

  [[noreturn]] void endScreen() {
    // The observer hears of the end even when no trial was answered, and before the wait for a
    // key.
    if (s_.observer != nullptr) s_.observer->sessionEnded(log_);
    s_.screen.clearScreen();
    printAt(titleRow, padRight(pitchTestText::resultsTitle(), 20) + conditions(), titleColour);
    int row = resultsFirstRow;
    if (trials_.empty()) {
      printAt(notesRow, trainingText::noTrials(), textColour);
    } else {
      const PitchTestResults results = pitchTestResults(trials_, tested_);
      printAt(notesRow, pitchTestText::resultsHeader(), notesColour);
      for (const PitchTestNote& note : results.notes) {
        std::string line = "  " + padRight(std::string(pitchClassName(note.pitchClass)), 4);
        line += padLeft(std::to_string(note.trials), 6);
        // Whole-number division cuts the fraction off, so 2 of 3 shows as 66%. A note not reached
        // in a test ended early shows dashes instead of dividing by zero.
        line += padLeft(note.trials == 0 ? "--" : std::to_string(note.right * 100 / note.trials) + "%", 8);
        line += padLeft(note.medianMs ? std::to_string(std::llround(*note.medianMs)) : "--", 12);
        line += padLeft(note.meanAbsSemitones ? fixedText(*note.meanAbsSemitones, 2) : "--", 12);
        printAt(row++, line, textColour);
      }
      ++row;
      // The overall median and mean can be read without a test here: trials_ is not empty and its
      // notes were all drawn from tested_, so both have a value and results.trials is above zero.
      printAt(row++,
              pitchTestText::wholeLabel() + std::to_string(results.right) + "/" + std::to_string(results.trials) +
                  pitchTestText::rightCount() + std::to_string(results.right * 100 / results.trials) + "%  " +
                  pitchTestText::medianLabel() + std::to_string(std::llround(*results.medianMs)) +
                  trainingText::milliseconds() + "  " + pitchTestText::errorLabel() +
                  fixedText(*results.meanAbsSemitones, 2) + pitchTestText::semitones(),
              messageColour);
      printAt(row++,
              pitchTestText::chanceLabel() + percentText(results.chance) + pitchTestText::chanceP() +
                  pValueText(results.pValue),
              messageColour);
    }
    printAt(row + 1, pitchTestText::endKey(), textColour);
    blankRow(s_.screen, keyHelpRow);
    waitForAnyKey(s_.keys, s_.program);
    // Leaves by throwing, which is what lets this function and run() be noreturn.
    s_.program.endProgram();
  }

  TrainingServices& s_;
  // Held by reference, like the services, so the caller's options must outlive the test.
  const PitchTestOptions& o_;
  TrainingRandom random_;
  std::vector<int> tested_;
  // The notes still to be asked in this round, taken from the back.
  std::vector<int> deck_;
  std::vector<TrainingTrial> trials_;
  TrialLog log_;
};

}  // namespace

void runPitchTestSession(TrainingServices& services, const PitchTestOptions& options) {
  PitchTest test(services, options);
  test.run();
}

QuizEnd runPitchTest(QuizMachine& machine, TrainingTime& time, const PitchTestOptions& options,
                     TrainingObserver* observer, bool resetTonesFirst) {
  // The services live in this frame while the session runs inside endOfSession, so the references
  // taken by the lambda stay valid.
  TrainingServices services = trainingServicesOf(machine, time, observer);
  return endOfSession(machine, resetTonesFirst, [&] { runPitchTestSession(services, options); });
}

}  // namespace vorna
