/*
 * Reads note names from a comma-separated list into the state, then picks notes at random and
 * plays them as tone strings. fillNoteNames comes first, since the picks look their names up in
 * that table. drawQuestion leaves its octave, index and name in the state for the answer to be
 * judged by, whereas the opening blip and the interference notes return what they drew and leave
 * those fields alone.
 */
#include "quiz/note_table.h"

#include <stdexcept>

#include "runtime/gcc_false_warnings.h"
#include "runtime/number_text.h"
#include "runtime/run_time_error.h"

namespace vorna {

namespace {

const Single one(1);

Single draw(QuizServices& services) { return services.random.nextRandom(one); }

void playNote(QuizServices& services, std::string_view prefix, std::string_view octaveText, std::string_view name) {
  std::string tones(prefix);
  tones += octaveText;
  tones += name;
  services.tones.playTones(tones);
}

}  // namespace

// Continues from the position the last call saved. Blanks before an item are skipped, but blanks
// between it and the comma stay part of it.
std::string readNoteListItem(QuizState& state) {
  std::size_t at = state.noteListPosition;
  // A position equal to the size is still accepted and yields an empty item, as after a closing
  // comma; one past the size means the last item was taken.
  if (at > builtInNoteList.size()) throw std::logic_error("the built-in note list has no more items");
  while (at < builtInNoteList.size() && builtInNoteList[at] == ' ') ++at;
  std::size_t end = builtInNoteList.find(',', at);
  if (end == std::string_view::npos) end = builtInNoteList.size();
  std::string item(builtInNoteList.substr(at, end - at));
  state.noteListPosition = end + 1;  // past the comma, or past the end
  return item;
}

void fillNoteNames(QuizState& state) {
  // Filling starts at 1, as the drawn indexes do, and leaves element 0 untouched.
  for (Single i(1); i <= Single(noteNamesFilled); i = i + one) {
    const int at = roundToInteger(i);
    state.noteNames[static_cast<std::size_t>(at)] = readNoteListItem(state);
  }
}

const std::string& noteNameAt(const QuizState& state, Single index) {
  const int at = roundToInteger(index);
  if (at < 0 || at >= static_cast<int>(QuizState::noteNameCount)) raiseError(errorNumber::subscript);
  return state.noteNames[static_cast<std::size_t>(at)];
}

// GCC 12 falsely reports -Wrestrict for "O" + text at -O3.
VORNA_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
std::string octaveTextFor(Single octave) { return "O" + numberText(octave); }
VORNA_GCC_FALSE_WARNING_END

Single playOpeningBlip(QuizServices& services, QuizState& state) {
  // A draw of 0.5 gives 0.5 * 12 + 1 = 7, so note 7.
  const Single i = floorOf(draw(services) * Single(12) + one);
  playNote(services, "mfl64", "", noteNameAt(state, i));
  return i;
}

void drawQuestion(QuizServices& services, QuizState& state) {
  Program& program = services.program;
  program.line(180);
  state.octave = draw(services);
  program.line(190);
  state.octave = floorOf(state.octave * Single(5)) + one;
  program.line(200);
  state.octaveText = octaveTextFor(state.octave);
  program.line(205);
  // The octave's draw comes before this one; swapping them would turn the same random numbers into
  // other questions. With 8 notes in play, a draw of 0.5 gives index 5.
  state.noteIndex = floorOf(draw(services) * state.notesInPlay) + one;
  program.line(340);
  state.expectedName = noteNameAt(state, state.noteIndex);
  program.line(350);
  playNote(services, "mfL4", state.octaveText, state.expectedName);
}

std::array<DrawnNote, 4> playInterferenceNotes(QuizServices& services, QuizState& state) {
  Program& program = services.program;
  std::array<DrawnNote, 4> drawn{};
  program.line(420);
  std::size_t n = 0;
  for (Single count(1); count <= Single(4); count = count + one) {
    program.line(450);
    // Here the note is drawn before the octave, the reverse of drawQuestion, and from twelve names
    // whatever notesInPlay holds.
    const Single index = floorOf(draw(services) * Single(12)) + one;
    program.line(460);
    const Single octave = floorOf(draw(services) * Single(5) + one);
    const std::string octaveText = octaveTextFor(octave);
    program.line(480);
    playNote(services, "mfL4", octaveText, noteNameAt(state, index));
    drawn[n++] = {index, octave};
    program.line(490);
  }
  return drawn;
}

}  // namespace vorna
