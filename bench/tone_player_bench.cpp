// Tone figures: the cost of one playTones call for each of the quiz's
// strings (on a queue whose tick nobody drives, so every call queues and
// returns at once), and the cost of one toneTick, both when it only counts
// down the entry sounding and when it takes the next entry.
#include <benchmark/benchmark.h>

#include <string>

#include "tone/tone_player.h"
#include "tone/tone_queue.h"

namespace {

class QuietGenerator : public vorna::ToneGenerator {
 public:
  void setTone(vorna::PitchSetting pitch) override { benchmark::DoNotOptimize(pitch); }
  void toneOff() override {}
};

class StillTicks : public vorna::TickSource {
 public:
  void startTicks() override {}
  void stopTicks() override {}
};

struct Rig {
  QuietGenerator generator;
  StillTicks ticks;
  vorna::ToneQueue queue{generator, ticks};
  vorna::TonePlayer player{queue, [] {}};
};

const char* const quizStrings[] = {"mfl64C", "mfL4O 3F#", "mfL4O 1A#"};

// playTones of one string followed by stopTones, which empties the queue
// for the next call; BM_StopTones gives the share of the stop.
void BM_PlayTones(benchmark::State& state) {
  const std::string tones = quizStrings[state.range(0)];
  Rig rig;
  for (auto _ : state) {
    rig.player.playTones(tones);
    rig.queue.stopTones();
  }
  state.SetLabel(tones);
}
BENCHMARK(BM_PlayTones)->DenseRange(0, 2);

// A background string of 19 notes, the most that fits in the queue.
void BM_PlayTonesNineteenNotes(benchmark::State& state) {
  const std::string tones = "MBT200L8O3CDEFGAB>CDEFGAB>C#D#F#G#A#";
  Rig rig;
  for (auto _ : state) {
    rig.player.playTones(tones);
    rig.queue.stopTones();
  }
  state.SetItemsProcessed(state.iterations() * 19);
}
BENCHMARK(BM_PlayTonesNineteenNotes);

void BM_StopTones(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.queue.stopTones();
  }
}
BENCHMARK(BM_StopTones);

// A tick that only counts down: entries of 60000 ticks.
void BM_ToneTickCountingDown(benchmark::State& state) {
  Rig rig;
  for (int i = 0; i < 38; ++i) {
    rig.queue.queueToneEntry({vorna::ToneEntry::Kind::soundingOrRest, 60000, 440});
  }
  rig.queue.startPlayback();
  for (auto _ : state) {
    rig.queue.toneTick();
  }
}
BENCHMARK(BM_ToneTickCountingDown);

// A tick that takes an entry every time: entries of one tick, the queue
// topped up whenever a tick has taken 19 of them (amortised in the figure).
void BM_ToneTickTakingEntries(benchmark::State& state) {
  Rig rig;
  auto fill = [&] {
    while (rig.queue.queueToneEntry({vorna::ToneEntry::Kind::soundingOrRest, 1, 880})) {
    }
    rig.queue.startPlayback();
  };
  fill();
  int taken = 0;
  for (auto _ : state) {
    rig.queue.toneTick();
    if (++taken == 19) {
      fill();
      taken = 0;
    }
  }
}
BENCHMARK(BM_ToneTickTakingEntries);

}  // namespace
