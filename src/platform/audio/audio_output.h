#pragma once
// Where rendered sound goes: a device, nowhere, or a file. Every output
// takes 16-bit mono frames and paces its writer like a sound card would,
// so the sample clock (and with it the tone tick) runs in real time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorna {

// The buffer is 100 ms in four periods of 25 ms (15 ticks each; a period
// is a whole number of ticks). The buffer is what the writer may fall
// behind, less a period, before the sound breaks (docs/performance.md has
// the drop-outs measured under load at other sizes). Through a device a
// note after silence is not held back by it (the stream starts with its
// first period), so the buffer is heard where sound is stopped from outside
// its tick: the end of such a note plays out for up to 100 ms. Each period
// costs a device's writer a wake-up (and the ALSA pulse plugin's thread
// about three): 25 ms periods are 40 a second. The paced outputs (null,
// WAV) wake their writer once a buffer (AudioPacer's low mark).
struct AudioFormat {
  unsigned sampleRate = 48000;
  std::size_t periodFrames = 1200;  // 25 ms
  std::size_t bufferFrames = 4800;  // 100 ms
};

// What the audio thread needs of an output besides its sound: the margin
// it keeps for itself when it holds for a released caller, and what the
// output does while the thread rests. An output has one (pacing()); the
// defaults are a device's that needs nothing told of a rest.
class AudioPacing {
 public:
  virtual ~AudioPacing() = default;
  // What the writer keeps of framesAhead() for itself when it waits with
  // sound in hand: the time to render and hand over what follows before
  // the output runs dry. A device needs a period (the default); an output
  // paced by the clock alone never runs dry between two writes and needs
  // none.
  virtual std::uint64_t marginFrames(const AudioFormat& format) const { return format.periodFrames; }
  // The writer stops writing for a while: nothing sounds, and nothing will
  // until it is woken. What was handed over plays out; a device may run
  // dry or stop. The next write() starts the output again, promptly.
  virtual void pause() {}
  // While paused: frames more frames of real time have passed without
  // sound since the pause or the last call. Told on waking (even when no
  // whole frame has passed) and, when keepsSilence(), about once a second
  // while the pause lasts; such an output is told on waking the whole
  // silence that goes before the next write, the buffer a device would
  // still be playing included. The writes after waking should come at the
  // pace of a device whose buffer is full of silence, as before the pause.
  virtual void pausedFor(std::uint64_t frames) { (void)frames; }
  // True when the output records the silence of a pause (a file does).
  virtual bool keepsSilence() const { return false; }
};

// A device's pacing: a period of margin, nothing told of a rest.
inline AudioPacing& devicePacing() {
  static AudioPacing pacing;
  return pacing;
}

// What every output does: open, take frames, tell how many it still has in
// hand, fail, close.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // What can be done before the terminal is taken and must not wait (for a
  // file: opening it). Empty on success, otherwise the reason, and the
  // program does not start.
  virtual std::string prepare() { return {}; }
  // Opens the output. Empty on success, otherwise the reason (for ALSA, its
  // own error text).
  virtual std::string open(const AudioFormat& format) = 0;
  // Hands over count frames; blocks while the output's buffer is full, so
  // that the caller runs at the output's pace. An output that breaks for
  // good while running says so in failure() and from then on goes on
  // pacing without sound.
  virtual void write(const std::int16_t* frames, std::size_t count) = 0;
  // Frames handed over that have not been played yet: how long the
  // writer may wait before the output runs dry. 0 when the output cannot
  // tell (the writer then never waits with sound in hand).
  virtual std::uint64_t framesAhead() { return 0; }
  // Frames handed over that have not been heard yet: what is in hand and,
  // where the output tells it, the device's or the server's own latency
  // after it. Asked after each write, to time what the program shows by
  // when its sound is heard. The default: what is in hand.
  virtual std::uint64_t delayFrames() { return framesAhead(); }
  // Empty while the output works; once it has broken for good, why (for
  // ALSA, its own error text). Asked by the writer's thread.
  virtual std::string failure() const { return {}; }
  // Lets what was handed over play out, then releases the output.
  virtual void close() = 0;
  // After it broke: opens again what was opened before, as open() does.
  virtual std::string reopen(const AudioFormat& format) {
    close();
    return open(format);
  }
  // How the writer paces itself on this output and rests; asked after
  // open(), each time it is needed.
  virtual AudioPacing& pacing() { return devicePacing(); }
};

}  // namespace vorna
