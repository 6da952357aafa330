/*
 * Fills a pitch test's options from the settings, adds the seed and the clock, and hands them to
 * runPitchTest.
 */
#include "app/pitch_test_command.h"

#include "app/session_clock.h"
#include "training/pitch_test_session.h"

namespace vorna {

PitchTestOptions pitchTestOptionsOf(const Settings& settings) {
  PitchTestOptions options;
  options.trials = settings.testTrials;
  options.notes = settings.testNotes;
  options.octave = settings.testOctave;
  options.timbre = settings.testTimbre;
  return options;
}

QuizEnd runPitchTestCommand(QuizMachine& machine, const Settings& settings, TrainingObserver* observer,
                            bool resetTonesFirst, const HeardPosition* heard) {
  PitchTestOptions options = pitchTestOptionsOf(settings);
  options.seed = freshSessionSeed();
  // Keeps plain pointers to the machine's queue and to `heard`; with `heard` null, heardMs gives
  // nullopt for every note.
  SteadyTrainingTime time(&machine.outside().tones.queue(), heard);
  return runPitchTest(machine, time, options, observer, resetTonesFirst);
}

}  // namespace vorna
