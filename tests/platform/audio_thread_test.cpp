#include "platform/audio_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_pacer.h"
#include "support/audio_analysis.h"
#include "tone/tone_queue.h"

namespace vorna {
namespace {

// Keeps everything it is handed, paced like a device.
class CapturingOutput : public AudioOutput {
 public:
  std::string openError;
  std::string open(const AudioFormat& format) override {
    if (!openError.empty()) return openError;
    pacer_.start(format.sampleRate, format.bufferFrames);
    opened = true;
    return {};
  }
  void write(const std::int16_t* frames, std::size_t count) override {
    {
      std::lock_guard lock(mutex);
      samples.insert(samples.end(), frames, frames + count);
    }
    pacer_.wrote(count);
  }
  void close() override { closed = true; }
  std::mutex mutex;
  std::vector<std::int16_t> samples;
  bool opened = false;
  bool closed = false;

 private:
  AudioPacer pacer_;
};

struct Rig {
  Rig() : queue(driver, driver), thread(driver, output) { driver.connect(queue); }
  SampleClockDriver driver;
  ToneQueue queue;
  CapturingOutput output;
  AudioThread thread;
};

TEST(AudioThread, StoppingMidNoteFadesToExactSilenceAndCloses) {
  Rig rig;
  ASSERT_TRUE(rig.thread.start().available);
  rig.queue.queueToneEntry({1, 600, 1047});  // a second: still sounding at the stop
  rig.queue.startPlayback();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  rig.queue.stopTones();
  rig.thread.stop();
  EXPECT_FALSE(rig.thread.running());
  EXPECT_TRUE(rig.output.closed);
  const auto& s = rig.output.samples;
  ASSERT_GT(s.size(), 4800u);
  // The note was cut by a band-limited step, not by the end of the data:
  // the last samples are exact silence.
  std::size_t last = s.size();
  while (last > 0 && s[last - 1] == 0) --last;
  ASSERT_LT(last, s.size());
  EXPECT_GE(s.size() - last, 100u);
  std::size_t first = 0;
  while (first < s.size() && s[first] == 0) ++first;
  ASSERT_GT(last, first + 2000);
  EXPECT_LT(std::abs(test::centsBetween(test::fittedFrequency(s.data() + first + 100, last - first - 200, 48000.0),
                                        1047.0)),
            0.01);
}

TEST(AudioThread, AnOutputThatCannotOpenLeavesTheProgramWithoutSound) {
  Rig rig;
  rig.output.openError = "cannot open ALSA device \"default\": No such file or directory";
  const AudioStatus status = rig.thread.start();
  EXPECT_FALSE(status.available);
  EXPECT_EQ(status.error, rig.output.openError);
  EXPECT_FALSE(rig.thread.running());
  rig.thread.stop();  // nothing to stop
  EXPECT_FALSE(rig.output.closed);

  const std::string line = audioUnavailableMessage(status.error);
  EXPECT_NE(line.find(status.error), std::string::npos) << line;
  EXPECT_NE(line.find("VORNA_AUDIO=null"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vorna
