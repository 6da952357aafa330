#pragma once
// The title banner: three lines from (1, 1), each with a new line, in the
// colour in force. Leaves the cursor at (4, 1).

#include "quiz/quiz_services.h"

namespace vorna {

// Program lines 45 to 65.
void printTitleBanner(QuizServices& services);

}  // namespace vorna
