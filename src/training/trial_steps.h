#pragma once
// The steps a training session and a pitch test share on the quiz
// machine's parts: their screen's layout, the interference notes, a note
// played as the quiz plays its notes, the answer read on the line input
// (Enter alone plays the note again, "Q" ends), and the wait for a key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard_queue.h"
#include "console/line_input.h"
#include "console/text_screen.h"
#include "runtime/program.h"
#include "tone/tone_player.h"
#include "training/draw_weights.h"

namespace vorna {

class TrainingTime;

namespace trialLayout {

// The screen's rows.
inline constexpr int titleRow = 1;
inline constexpr int notesRow = 3;
inline constexpr int messageRow = 5;
inline constexpr int promptRow = 13;
inline constexpr int verdictRow = 15;
inline constexpr int keyHelpRow = 24;

// The colours: the quiz's green title, yellow settings row, white text.
inline constexpr int titleColour = 2;
inline constexpr int notesColour = 6;
inline constexpr int textColour = 7;
inline constexpr int messageColour = 6;
inline constexpr int keyHelpColour = 5;

}  // namespace trialLayout

inline constexpr int octaveCount = 5;

// The quiz's text for an octave 1..5 ("O3").
std::string octaveText(int octave);

// A quarter note in the foreground, as the quiz plays its notes.
std::string noteTones(int octave, int pitchClass);

// "Q" or "q", one-byte or full-width, with blanks around: the learner ends
// the run.
bool endsSession(std::string_view typed);

std::string padLeft(std::string text, std::size_t width);
std::string padRight(std::string text, std::size_t width);

// The row blanked (79 columns) and the text printed at its start, shown
// at once.
void blankRow(TextScreen& screen, int row);
void printAt(TextScreen& screen, int row, std::string_view text, int colour);

// The quiz's screen mode, cleared, on blue, with the key help at the
// bottom row.
void setUpTrialScreen(TextScreen& screen, std::string_view keyHelp);

// The quiz's four interference notes, over all twelve names at random
// octaves, drawn from `random`.
void playInterference(TonePlayer& tones, TrainingRandom& random);

// Until a key is typed (the break and pause checked); the end of
// redirected input ends the program.
void waitForAnyKey(KeyboardQueue& keys, Program& program);

// What the learner answered to a note.
struct TrialAnswer {
  std::optional<int> pitchClass;  // nullopt: "Q", the run ends
  std::string typed;              // as typed (Shift-JIS)
  std::int64_t responseMs = 0;    // from the note's first play heard to the Enter
  int replays = 0;                // Enter alone before the answer
};

// Plays `tones` and reads the answer at the prompt row: Enter alone plays
// them again, a text that names no note is refused on the verdict row
// with the names it could be, "Q" ends.
TrialAnswer readTrialAnswer(TextScreen& screen, LineInput& lineInput, TonePlayer& tones, TrainingTime& time,
                            const std::string& toneText);

}  // namespace vorna
