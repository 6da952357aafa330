#pragma once
// The program's start-up, the wiring of its parts, and the end sequence
// that every end shares.

namespace vorna {

// Runs the whole program: reads the settings, takes over the console, runs
// the quiz and hands the console back. Returns the exit status (0 after the
// normal end, a break or an error report; 1 when that report could not be
// written to standard output; 2 for a bad setting or arguments, or a sound
// output that cannot be opened; 255 after a low-level failure). May also
// end the process by a signal.
int runApp(int argc, char** argv);

}  // namespace vorna
