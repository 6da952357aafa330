#pragma once
// Standard input, output and error as the program finds them at start.

namespace vorna {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that
// a closed stream reads as empty and discards what is written to it, and no
// descriptor the program opens later lands there. Call before anything
// else is opened. False when /dev/null cannot be opened.
bool openClosedStandardStreams();

}  // namespace vorna
