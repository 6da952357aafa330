#pragma once
// How the quiz is played, given to the quiz machine at its construction
// and handed to the quiz's steps in QuizServices. Every field's default is
// plain vorna's quiz: a mode or setting that changes the quiz comes in as a
// field here, with that default, so the quiz that plain vorna plays stays
// as it is.

namespace vorna {

struct QuizOptions {};

}  // namespace vorna
