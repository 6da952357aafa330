/*
 * Plays notes, reads answers and draws rows for one trial at a time, keeping no state between
 * calls beyond the screen, sound, key queue and random source passed in. Notes are built as play
 * strings and handed to the tone player; a typed answer is tested for the end of the run before it
 * is parsed as a note.
 */
#include "training/trial_steps.h"

#include <algorithm>
#include <optional>

#include "console/poll_key.h"
#include "quiz/note_table.h"
#include "quiz/texts.h"
#include "runtime/shift_jis.h"
#include "training/note_names.h"
#include "training/training_session.h"
#include "training/training_texts.h"

namespace vorna {

namespace {

constexpr int interferenceCount = 4;

}  // namespace

std::string octaveText(int octave) { return octaveTextFor(Single(octave)); }

std::string noteTones(int octave, int pitchClass) {
  return "mfL4" + octaveText(octave) + std::string(pitchClassName(pitchClass));
}

// Drops each one-byte blank, inner ones too, so " q " ends the run but "QQ" does not. Removing
// single bytes cannot split a full-width letter, as 0x20 is no Shift-JIS trail byte.
bool endsSession(std::string_view typed) {
  std::string bare;
  for (char c : typed)
    if (c != ' ') bare += c;
  static const std::string wideUpper = sjis("Ｑ"), wideLower = sjis("ｑ");
  return bare == "Q" || bare == "q" || bare == wideUpper || bare == wideLower;
}

// Counts bytes, which are columns in Shift-JIS; a text already wider comes back uncut.
std::string padLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

void blankRow(TextScreen& screen, int row) {
  screen.positionCursor(row, 1);
  screen.printText(std::string(79, ' '), false);
}

// The colour stays set after the return, so later printing must choose its own.
void printAt(TextScreen& screen, int row, std::string_view text, int colour) {
  ScreenBatch batch(screen);
  blankRow(screen, row);
  screen.positionCursor(row, 1);
  screen.setColour(colour);
  screen.printText(text, false);
}

void setUpTrialScreen(TextScreen& screen, std::string_view keyHelp) {
  screen.clearScreen();
  screen.selectScreenMode(88);
  screen.setGraphicsPoint(0, 0);
  screen.fillArea(1, std::nullopt);
  // Comes last, since the fill would paint over it.
  printAt(screen, trialLayout::keyHelpRow, keyHelp, trialLayout::keyHelpColour);
}

void playInterference(TonePlayer& tones, TrainingRandom& random) {
  for (int n = 0; n < interferenceCount; ++n) {
    // Name first, then octave: another order or count of draws would change what a given seed
    // yields.
    const int name = random.below(pitchClassCount);
    const int octave = random.below(octaveCount) + 1;
    tones.playTones(noteTones(octave, name));
  }
}

void waitForAnyKey(KeyboardQueue& keys, Program& program) {
  for (;;) {
    program.lineCheck();
    if (!pollKey(keys, [&program] { program.lineCheck(); }).empty()) return;
    // Asked only after an empty poll, so a key still queued counts before the end of input.
    if (keys.inputEnded()) program.endProgram();
    keys.waitForKey();
  }
}

TrialAnswer readTrialAnswer(TextScreen& screen, LineInput& lineInput, TonePlayer& tones, TrainingTime& time,
                            const std::string& toneText) {
  using namespace trialLayout;
  tones.playTones(toneText);
  const std::int64_t queuedMs = time.nowMs();
  // Taken before any replay queues a newer note, so the time runs from the first play.
  const std::uint64_t note = time.lastNoteQueued();
  TrialAnswer answer;
  std::int64_t answeredMs = queuedMs;
  for (;;) {
    screen.setColour(textColour);
    screen.positionCursor(promptRow, 2);
    lineInput.inputText(quizText::answerPrompt(), answer.typed);
    // Refused texts and replays do not restart the time: heard at 1000, replayed, answered at 3500
    // gives 2500 ms.
    answeredMs = time.nowMs();
    blankRow(screen, promptRow);
    if (answer.typed.empty()) {
      ++answer.replays;
      tones.playTones(toneText);
      continue;
    }
    if (endsSession(answer.typed)) break;
    answer.pitchClass = parsePitchClass(answer.typed);
    if (answer.pitchClass) break;
    printAt(screen, verdictRow, trainingText::notANote(), messageColour);
  }
  // From the note's first sample heard, where the sound tells it (asked
  // now: the tick that takes the note may come after the play returns).
  const std::int64_t heardMs = time.heardMs(note).value_or(queuedMs);
  // An answer entered before the note is heard, say at 5000 against 5040, counts as 0.
  answer.responseMs = std::max<std::int64_t>(answeredMs - heardMs, 0);
  return answer;
}

}  // namespace vorna
