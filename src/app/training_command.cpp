#include "app/training_command.h"

#include "app/chunked_file.h"
#include "app/session_clock.h"
#include "history/history_record.h"
#include "history/training_carry_over.h"

namespace vorna {

MasteryBounds masteryBoundsOf(const Settings& settings) {
  MasteryBounds bounds;
  bounds.minimumRate = settings.trainMasteryPercent / 100.0;
  bounds.maximumMedianMs = settings.trainMasterySeconds * 1000.0;
  return bounds;
}

TrainingStart trainingStartFromHistory(const std::string& path, const MasteryBounds& bounds) {
  // Read in chunks, record by record, as the progress report reads it: a
  // history of years costs a chunk and each note's window, never the file.
  TrainingCarryOver carry(bounds);
  HistoryReader reader([&carry](const HistoryRecord& r) { carry.add(r); });
  const ChunkedRead file = readInChunks(path, [&reader](std::string_view chunk) { reader.feed(chunk); });
  // A file that cannot be read carries nothing over, whatever was read of it.
  if (file.error) return TrainingCarryOver(bounds).start();
  reader.finish();
  return carry.start();
}

QuizEnd runTrainingCommand(QuizMachine& machine, const Settings& settings, bool resetTonesFirst,
                           TrainingObserver* observer, TrainingStart start, const HeardPosition* heard) {
  TrainingOptions options;
  options.session = {settings.trainTrials, settings.trainMinutes};
  options.mastery = masteryBoundsOf(settings);
  options.seed = freshSessionSeed();
  options.start = std::move(start);
  SteadyTrainingTime time(&machine.outside().tones.queue(), heard);
  return runTraining(machine, time, options, observer, resetTonesFirst);
}

}  // namespace vorna
