#pragma once
// The screen against the sound heard, for the sync test and `make bench`:
// a whole quiz (five questions, two notes, answered at once) through a
// private sound server, the sink's monitor recorded with the time each part
// of it came and the pseudo-terminal's screen watched with the time each
// change came. Each answer prompt and each blanking of the answer row
// follows the point of the sound the quiz's flow passed just before it
// (the end of a play's foreground wait, or its first note when the queue
// was idle); its offset is the time it showed less the time that point
// was heard.
//
// When a sample is heard: the recorder's file grows as the monitor's
// samples come, late but never early, so the earliest (time - samples /
// rate) over its growth is the time its sample 0 was mixed; a sample is
// heard the sink's own latency after it is mixed (what a device would
// still have in its buffer; pactl tells it).

#include <string>
#include <vector>

#include "support/pulse_server.h"

namespace vorna::test {

struct ScreenSync {
  std::string failure;            // empty when the quiz ran and was measured
  std::vector<double> offsetsMs;  // the five prompts, then the four blanks
  std::vector<double> verdictMs;  // from each Enter to its verdict shown
  double sinkLatencyMs = 0.0;
};

// environment: added to the program's (VORNA_AUDIO=...); PULSE_SERVER is set.
ScreenSync measureScreenSync(PulseServer& server, const std::vector<std::string>& environment);

// "min A median B max C ms (n N)".
std::string distributionText(std::vector<double> ms);

}  // namespace vorna::test
