#pragma once
// Sound straight to a PulseAudio server (PipeWire's pulse server too), on
// libpulse's asynchronous API with a plain main loop that runs on the
// calling thread only: no thread of libpulse's own, and no wake-up that
// the writer does not need. 48 kHz mono S16LE.
//
// The writer holds the format's buffer, refilled in halves (minreq) with
// early requests (PA_STREAM_EARLY_REQUESTS): the server asks for sound
// about twice a buffer and keeps its device's latency at minreq; a write
// that finds no room sleeps until the next request is due. The server
// makes the stream's own buffer (tlength) that latency and two requests
// (150 ms for 100), and the writer leaves the rest of it empty. It starts
// playing once it holds a period (prebuf), from the open and again after
// running dry, so a note after silence is not held back by a buffer to
// fill. No timing updates are asked for: how much is in hand comes from
// the local count of room and the time since the server last said it.
// After a pause that outlasts the buffer the stream is flushed before the
// next write, so that the count starts afresh (pipewire-pulse's is off by
// 47 ms after a stream has run dry).
//
// Every wait on the server is bounded by stallLimitMs, through the main
// loop's own poll timeout: the connection and the stream's creation at
// open, each write (a server that takes nothing for that long is given
// up), the drain at close. Once the server has failed for good the output
// tells why in failure() and goes on pacing in real time without sound.
// libpulse is loaded at run time (platform/pulse_library.h); without it
// the open says so.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/audio/audio_pacer.h"
#include "platform/system/steady_time.h"

struct pa_mainloop;
struct pa_context;
struct pa_stream;
struct pa_operation;

namespace vorna {

struct PulseLibrary;

// The longest pulse:SERVER that VORNA_AUDIO takes, in bytes. libpulse aborts the program
// when its name lookup (libasyncns) refuses a request: one of a host name
// near 10 KB does not fit that library's 10240-byte buffer. A socket path
// holds at most 107 bytes and a host name 253, so this leaves room for a
// list of several addresses and is far below what aborts.
inline constexpr std::size_t maxPulseServerLength = 1024;

class PulseAudioOutput : public AudioOutput, public AudioPacing {
 public:
  static constexpr int stallLimitMs = 2000;

  // How an open failed: no server could be reached at all (no library,
  // none running, the connection refused), one was reached and did not
  // answer within the limit, or one answered and refused the stream.
  enum class OpenFailure { none, notThere, noAnswer, refused };

  // server: an address as PULSE_SERVER takes it; empty for libpulse's own
  // choice (PULSE_SERVER, client.conf, the user's runtime folder).
  // adjustLatency: let the server fit its own latency to the buffer
  // (PA_STREAM_ADJUST_LATENCY) instead of early requests; for comparing
  // them in the benchmark.
  // time: what its waits for the server and its estimates are read on.
  explicit PulseAudioOutput(std::string server = {}, bool adjustLatency = false, SteadyTime& time = systemSteadyTime());
  ~PulseAudioOutput() override;
  PulseAudioOutput(const PulseAudioOutput&) = delete;
  PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

  std::string open(const AudioFormat& format) override;
  void write(const std::int16_t* frames, std::size_t count) override;
  std::uint64_t framesAhead() override;
  // What is in hand and the sink's own latency, from the stream's timing as
  // the server last told it (asked for at open, a few times a second while
  // playing and again after each pause, never waited for while playing):
  // its read index then, played on in real time since, against the frames
  // written; until the first answer after a pause, the local count less
  // what it lagged behind the last answer.
  std::uint64_t delayFrames() override;
  std::string failure() const override { return failure_; }
  void pause() override;
  void pausedFor(std::uint64_t frames) override { pausedFrames_ += frames; }
  void close() override;
  AudioPacing& pacing() override { return *this; }

  OpenFailure openFailure() const { return openFailure_; }
  const std::string& server() const { return server_; }
  // The most the writer holds in the stream, in frames (after open): the
  // format's buffer, or less where the server set up a smaller one.
  std::size_t bufferFrames() const { return bufferFrames_; }

 private:
  using Clock = SteadyTime::Clock;

  // One pass of the main loop, waiting at most until `until` for the
  // server; false when the loop itself fails.
  bool iterate(Clock::time_point until);
  // Sends what is queued and takes in what has come, without waiting.
  void exchange();
  // The exchange, when frames written have not gone out yet.
  void send();
  // The server's name for messages, once known.
  std::string serverName() const;
  std::string serverError() const;
  bool connected() const;
  void giveUp(const std::string& why);
  void release();
  // Room in the stream by the local count (what the server asked for and
  // has not been sent), in frames; nothing once the stream has failed.
  std::optional<std::size_t> streamRoom() const;
  // Of that, what the writer may fill without holding more than bufferFrames_.
  std::size_t writerRoom(std::size_t streamRoom) const;
  // Frames in the stream as the local count of room tells it.
  std::uint64_t countedAhead() const;
  std::uint64_t estimatedAhead(Clock::time_point now) const;
  // When the estimate comes down to frames.
  Clock::time_point whenAheadIs(std::uint64_t frames, Clock::time_point now) const;
  void wrote(std::size_t frames);
  // The first write after a pause long enough for the stream to have run
  // dry: the stream is flushed, its count of room started afresh.
  void startAfterQuiet();
  // After the server may have asked for more: fresh when it was just
  // heard while waiting for it, so its count is the stream's own.
  void heard(bool fresh);
  // Asks the server for the stream's timing, or takes the answer in.
  void askTiming(Clock::time_point now);
  void takeTiming();

  std::string server_;
  bool adjustLatency_;
  SteadyTime& time_;
  const PulseLibrary* pa_ = nullptr;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::string name_;  // the server as libpulse named it
  AudioFormat format_;
  std::size_t bufferFrames_ = 0;   // the most the writer holds
  std::size_t streamFrames_ = 0;   // tlength, as the server set it up
  std::size_t requestFrames_ = 0;  // minreq, as the server set it up
  OpenFailure openFailure_ = OpenFailure::none;
  bool broken_ = false;
  std::string failure_;
  bool unsent_ = false;  // frames written wait in libpulse for the next exchange
  bool paused_ = false;
  std::uint64_t pausedFrames_ = 0;
  Clock::time_point pausedAt_{};
  // What the stream holds: anchorFrames_ at anchorTime_, played out in
  // real time since.
  std::uint64_t anchorFrames_ = 0;
  Clock::time_point anchorTime_{};
  AudioPacer pacer_;  // stands in for the server once it has failed
  // The sink's latency (and the transport's), in frames, from the last
  // timing answer; the request in flight, and when the last was made;
  // whether the last answer holds for the stream as it plays now (none
  // since the last pause: the stream may have run dry and started again).
  std::uint64_t sinkFrames_ = 0;
  pa_operation* timing_ = nullptr;
  Clock::time_point timingAsked_{};
  bool timingFresh_ = false;
  std::uint64_t countLag_ = 0;  // the local count less the timed one, at the last answer used
  static constexpr std::chrono::milliseconds timingEvery{250};
};

}  // namespace vorna
