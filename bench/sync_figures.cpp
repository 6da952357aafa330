// The screen against the sound heard, for scripts/bench.sh, as key=value
// lines: a whole quiz through a private PulseAudio server (and PipeWire's
// pulse server where it runs), natively and through ALSA's pulse plugin,
// each prompt and blank of the answer row against the moment the point of
// the sound it follows is heard (support/screen_sync.h), idle:
//   sync_median_ms_{pulse,alsa}, sync_worst_ms_{pulse,alsa}  the median
//       offset and the one farthest from 0 (signed; screen later is
//       positive), through PulseAudio
//   sync_median_ms_{pulse,alsa}_pw, sync_worst_ms_..._pw  the same
//       through PipeWire, when it runs here
//   sync_verdict_ms  the median time from an Enter to its verdict shown
//       (what follows a key is not held): the anchor
// Usage: sync_figures

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/pulse_server.h"
#include "support/screen_sync.h"

namespace {

using vorna::test::PulseServer;
using vorna::test::SoundServerKind;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double worst(const std::vector<double>& v) {
  double w = 0.0;
  for (double x : v)
    if (std::abs(x) > std::abs(w)) w = x;
  return w;
}

}  // namespace

int main() {
  std::vector<double> verdicts;
  for (const SoundServerKind kind : {SoundServerKind::pulseAudio, SoundServerKind::pipeWire}) {
    PulseServer server(kind);
    std::string why;
    if (!server.start(why)) {
      std::fprintf(stderr, "sync_figures: %s cannot start here: %s\n", server.name(), why.c_str());
      if (kind == SoundServerKind::pulseAudio) return 1;
      continue;
    }
    const std::string suffix = kind == SoundServerKind::pipeWire ? "_pw" : "";
    const struct {
      const char* key;
      std::string audio;
    } paths[] = {{"pulse", "VORNA_AUDIO=pulse"}, {"alsa", "VORNA_AUDIO=alsa:" + PulseServer::alsaDevice()}};
    for (const auto& path : paths) {
      const vorna::test::ScreenSync sync = vorna::test::measureScreenSync(server, {path.audio});
      if (!sync.failure.empty()) {
        std::fprintf(stderr, "sync_figures: %s, %s: %s\n", server.name(), path.key, sync.failure.c_str());
        return 1;
      }
      std::printf("sync_median_ms_%s%s=%.1f\n", path.key, suffix.c_str(), median(sync.offsetsMs));
      std::printf("sync_worst_ms_%s%s=%.1f\n", path.key, suffix.c_str(), worst(sync.offsetsMs));
      verdicts.insert(verdicts.end(), sync.verdictMs.begin(), sync.verdictMs.end());
    }
  }
  std::printf("sync_verdict_ms=%.1f\n", median(verdicts));
  return 0;
}
