#include "quiz/program_lines.h"

#include <array>

namespace vorna {

namespace {

// The quiz's program lines in the order they stand in the program. A line
// marked `shares` holds no statement of its own and gets the position of the
// line after it.
struct QuizLine {
  std::uint16_t line;
  bool shares;
};

// clang-format off
constexpr std::array<QuizLine, 95> quizLines{{
    {10, false},  {15, false},  {20, false},  {22, false},  {30, false},  {33, false},  {35, false},
    {36, false},  {37, false},  {38, false},  {39, false},  {40, false},  {42, false},  {45, false},
    {46, false},  {50, false},  {60, false},  {65, false},  {70, false},  {80, false},  {85, false},
    {90, false},  {100, false}, {105, false}, {110, false}, {120, false}, {122, true},  {125, true},
    {130, false}, {135, false}, {137, false}, {140, true},  {150, false}, {160, true},  {170, false},
    {180, false}, {190, false}, {200, false}, {205, false}, {340, false}, {350, false}, {360, false},
    {362, false}, {364, false}, {366, false}, {368, true},  {370, false}, {380, false}, {390, false},
    {400, false}, {410, false}, {420, false}, {430, true},  {440, true},  {450, false}, {460, false},
    {470, true},  {480, false}, {490, false}, {500, false}, {510, false}, {520, false}, {530, false},
    {540, false}, {545, false}, {547, false}, {550, false}, {560, false}, {570, false}, {580, false},
    {590, false}, {600, false}, {610, false}, {620, false}, {630, false}, {640, false}, {650, false},
    {660, false}, {670, false}, {672, false}, {673, false}, {674, false}, {675, false}, {676, false},
    {677, false}, {678, false}, {679, false}, {680, false}, {690, false}, {700, false}, {710, false},
    {720, false}, {730, false}, {740, false}, {750, false},
}};
// clang-format on

// Where the first line's statements begin and how far apart the lines'
// statements lie (room for the "+1" of a statement inside a line).
constexpr std::uint16_t firstPosition = 0x0010;
constexpr std::uint16_t positionStep = 0x0008;

std::vector<LineEntry> buildQuizEntries() {
  std::vector<LineEntry> entries;
  entries.reserve(quizLines.size());
  std::uint16_t position = firstPosition;
  // Statement-less lines take the position of the next line with
  // statements, which is where the counter stands when they are met.
  for (const QuizLine& l : quizLines) {
    entries.push_back({position, l.line});
    if (!l.shares) position = static_cast<std::uint16_t>(position + positionStep);
  }
  return entries;
}

}  // namespace

const LineNumberTable& quizProgramLines() {
  static const LineNumberTable table(buildQuizEntries());
  return table;
}

}  // namespace vorna
