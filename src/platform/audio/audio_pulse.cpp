#include "platform/audio/audio_pulse.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/audio/pulse_library.h"

namespace vorna {
namespace {

constexpr std::chrono::milliseconds stallLimit{PulseAudioOutput::stallLimitMs};
constexpr std::size_t frameBytes = sizeof(std::int16_t);

std::string limitText() { return std::to_string(PulseAudioOutput::stallLimitMs / 1000) + " s"; }

}  // namespace

PulseAudioOutput::PulseAudioOutput(std::string server, bool adjustLatency, SteadyTime& time)
    : server_(std::move(server)), adjustLatency_(adjustLatency), time_(time) {}

PulseAudioOutput::~PulseAudioOutput() { close(); }

std::string PulseAudioOutput::serverName() const {
  if (!name_.empty()) return "PulseAudio server \"" + name_ + "\"";
  if (!server_.empty()) return "PulseAudio server \"" + server_ + "\"";
  return "the PulseAudio server";
}

std::string PulseAudioOutput::serverError() const { return pa_->strerror(pa_->context_errno(context_)); }

bool PulseAudioOutput::iterate(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - time_.now()).count();
  const int timeout = static_cast<int>(std::clamp<std::chrono::microseconds::rep>(left, 0, 1000 * stallLimitMs));
  return pa_->mainloop_prepare(loop_, timeout) >= 0 && pa_->mainloop_poll(loop_) >= 0 &&
         pa_->mainloop_dispatch(loop_) >= 0;
}

void PulseAudioOutput::exchange() {
  // One pass sends what libpulse queued (its writes wait for the loop) and
  // reads all the server has sent; an answer to this comes with the next.
  if (pa_->mainloop_prepare(loop_, 0) >= 0 && pa_->mainloop_poll(loop_) >= 0) pa_->mainloop_dispatch(loop_);
}

bool PulseAudioOutput::connected() const {
  return pa_->context_get_state(context_) == PA_CONTEXT_READY && pa_->stream_get_state(stream_) == PA_STREAM_READY;
}

std::string PulseAudioOutput::open(const AudioFormat& format) {
  release();
  format_ = format;
  broken_ = false;
  paused_ = false;
  failure_.clear();
  name_.clear();
  openFailure_ = OpenFailure::none;
  const PulseLibraryResult& library = pulseLibrary();
  if (library.library == nullptr) {
    openFailure_ = OpenFailure::notThere;
    return library.error;
  }
  pa_ = library.library;
  const Clock::time_point deadline = time_.now() + stallLimit;
  auto fail = [&](OpenFailure how, const std::string& why) {
    openFailure_ = how;
    const std::string text = "cannot connect to " + serverName() + ": " + why;
    release();
    return text;
  };
  loop_ = pa_->mainloop_new();
  if (loop_ == nullptr) return fail(OpenFailure::notThere, "libpulse cannot make its main loop");
  context_ = pa_->context_new(pa_->mainloop_get_api(loop_), "Vorna");
  if (context_ == nullptr) return fail(OpenFailure::notThere, "libpulse cannot make a context");
  // Never a server started for the user: one runs, or there is none.
  if (pa_->context_connect(context_, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) <
      0) {
    return fail(OpenFailure::notThere, serverError());
  }
  // Reached: a socket accepted the connection (the handshake has begun).
  bool reached = false;
  for (;;) {
    const pa_context_state_t state = pa_->context_get_state(context_);
    if (state == PA_CONTEXT_READY) break;
    if (state == PA_CONTEXT_AUTHORIZING || state == PA_CONTEXT_SETTING_NAME) reached = true;
    if (const char* name = pa_->context_get_server(context_)) name_ = name;
    if (!PA_CONTEXT_IS_GOOD(state)) return fail(reached ? OpenFailure::refused : OpenFailure::notThere, serverError());
    if (time_.now() >= deadline) return fail(OpenFailure::noAnswer, "it did not answer within " + limitText());
    if (!iterate(deadline)) return fail(OpenFailure::notThere, "libpulse's main loop failed");
  }
  if (const char* name = pa_->context_get_server(context_)) name_ = name;

  const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, format.sampleRate, 1};
  stream_ = pa_->stream_new(context_, "Vorna tones", &sampleFormat, nullptr);
  if (stream_ == nullptr) return fail(OpenFailure::refused, serverError());
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(format.bufferFrames * frameBytes);
  attr.prebuf = static_cast<std::uint32_t>(format.periodFrames * frameBytes);
  attr.minreq = static_cast<std::uint32_t>(format.bufferFrames / 2 * frameBytes);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  // No timing updates, no interpolation: nothing the server sends
  // unasked but its requests for sound. Early requests: the server runs its
  // device with minreq as its latency. Otherwise it would take tlength
  // less two minreq, here none at all, and drive its device at its
  // shortest latency, waking all the time (with the suite's null sink 150
  // ms of the server's CPU a second of sound instead of 55).
  const auto flags =
      static_cast<pa_stream_flags_t>(adjustLatency_ ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_EARLY_REQUESTS);
  if (pa_->stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    return fail(OpenFailure::refused, serverError());
  }
  for (;;) {
    const pa_stream_state_t state = pa_->stream_get_state(stream_);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state) || !PA_CONTEXT_IS_GOOD(pa_->context_get_state(context_))) {
      return fail(OpenFailure::refused, "it refused the stream: " + serverError());
    }
    if (time_.now() >= deadline) return fail(OpenFailure::noAnswer, "it did not answer within " + limitText());
    if (!iterate(deadline)) return fail(OpenFailure::refused, "libpulse's main loop failed");
  }
  streamFrames_ = format.bufferFrames;
  requestFrames_ = format.bufferFrames / 2;
  if (const pa_buffer_attr* got = pa_->stream_get_buffer_attr(stream_)) {
    streamFrames_ = got->tlength / frameBytes;
    requestFrames_ = got->minreq / frameBytes;
  }
  // With early requests the server makes tlength at least its device's
  // latency (minreq) and two minreq more: 150 ms for this buffer. The
  // writer still holds no more than the buffer, or everything the program
  // plays and shows would run that much further ahead of what is heard.
  bufferFrames_ = std::min(streamFrames_, format.bufferFrames);
  // The sink's own latency, before the first sound: within the limit, or
  // told later.
  sinkFrames_ = 0;
  askTiming(time_.now());
  while (timing_ != nullptr && pa_->operation_get_state(timing_) == PA_OPERATION_RUNNING && time_.now() < deadline &&
         iterate(deadline)) {
  }
  takeTiming();
  anchorFrames_ = 0;
  anchorTime_ = time_.now();
  return {};
}

void PulseAudioOutput::askTiming(Clock::time_point now) {
  if (timing_ != nullptr) return;
  timing_ = pa_->stream_update_timing_info(stream_, nullptr, nullptr);
  timingAsked_ = now;
  // Sent now, not with the next exchange (which may be a request's wait
  // away): the answer is then in by the one after.
  unsent_ = false;
  exchange();
}

void PulseAudioOutput::takeTiming() {
  if (timing_ == nullptr || pa_->operation_get_state(timing_) == PA_OPERATION_RUNNING) return;
  if (pa_->operation_get_state(timing_) == PA_OPERATION_DONE) {
    if (const pa_timing_info* info = pa_->stream_get_timing_info(stream_)) {
      const std::uint64_t usec = info->sink_usec + info->transport_usec;
      sinkFrames_ = usec * format_.sampleRate / 1000000u;
      timingFresh_ = !paused_;
    }
  }
  pa_->operation_unref(timing_);
  timing_ = nullptr;
}

std::uint64_t PulseAudioOutput::delayFrames() {
  if (broken_) return pacer_.framesAhead();
  if (stream_ == nullptr) return 0;
  const Clock::time_point now = time_.now();
  takeTiming();
  if (now - timingAsked_ >= timingEvery) askTiming(now);
  const std::uint64_t counted = std::min(countedAhead(), estimatedAhead(now));
  const pa_timing_info* info = timingFresh_ ? pa_->stream_get_timing_info(stream_) : nullptr;
  if (info == nullptr || info->write_index_corrupt || info->read_index_corrupt) {
    // The local count runs behind the server (it learns what was played
    // only from its requests) by about what the last answer showed.
    return (counted > countLag_ ? counted - countLag_ : 0) + sinkFrames_;
  }
  // libpulse counts the writes since into write_index; the server has
  // played on since its answer (only while the stream plays).
  const std::int64_t frameBytes = 2;
  const std::int64_t played =
      info->playing ? static_cast<std::int64_t>(pa_->timeval_age(&info->timestamp) * format_.sampleRate / 1000000u) : 0;
  const std::int64_t ahead = (info->write_index - info->read_index) / frameBytes - played;
  const std::uint64_t timed = ahead > 0 ? static_cast<std::uint64_t>(ahead) : 0;
  countLag_ = counted > timed ? counted - timed : 0;
  return timed + sinkFrames_;
}

void PulseAudioOutput::giveUp(const std::string& why) {
  if (broken_) return;
  broken_ = true;
  failure_ = serverName() + " failed while playing: " + why;
  pacer_.start(format_.sampleRate, format_.bufferFrames);
}

std::optional<std::size_t> PulseAudioOutput::streamRoom() const {
  const std::size_t room = pa_->stream_writable_size(stream_);
  if (room == static_cast<std::size_t>(-1)) return std::nullopt;
  return room / frameBytes;
}

std::size_t PulseAudioOutput::writerRoom(std::size_t streamRoom) const {
  const std::size_t beyond = streamFrames_ - bufferFrames_;  // what the writer leaves unfilled
  return streamRoom > beyond ? streamRoom - beyond : 0;
}

std::uint64_t PulseAudioOutput::countedAhead() const {
  const std::size_t room = streamRoom().value_or(streamFrames_);
  return room >= streamFrames_ ? 0 : streamFrames_ - room;
}

std::uint64_t PulseAudioOutput::estimatedAhead(Clock::time_point now) const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchorTime_).count();
  const auto played = static_cast<std::uint64_t>(std::max<std::int64_t>(0, ns)) * format_.sampleRate / 1000000000u;
  return played >= anchorFrames_ ? 0 : anchorFrames_ - played;
}

PulseAudioOutput::Clock::time_point PulseAudioOutput::whenAheadIs(std::uint64_t frames, Clock::time_point now) const {
  const std::uint64_t ahead = estimatedAhead(now);
  if (ahead <= frames) return now;
  // A millisecond late, so that the request has come by then.
  return now + std::chrono::microseconds((ahead - frames) * 1000000u / format_.sampleRate) +
         std::chrono::milliseconds(1);
}

void PulseAudioOutput::wrote(std::size_t frames) {
  const Clock::time_point now = time_.now();
  anchorFrames_ = estimatedAhead(now) + frames;
  anchorTime_ = now;
}

void PulseAudioOutput::heard(bool fresh) {
  // The server's count is the truth when it asked for sound: fresh, when
  // it was heard while the writer waited for it. One read later may be a
  // while old, and then only lowers the estimate.
  const Clock::time_point now = time_.now();
  const std::uint64_t counted = countedAhead();
  anchorFrames_ = fresh ? counted : std::min(counted, estimatedAhead(now));
  anchorTime_ = now;
}

void PulseAudioOutput::pause() {
  if (!broken_ && stream_ != nullptr) send();
  paused_ = true;
  // An answer measured from now on tells a stream that may run dry.
  timingFresh_ = false;
  if (timing_ != nullptr) {
    pa_->operation_cancel(timing_);
    pa_->operation_unref(timing_);
    timing_ = nullptr;
  }
  pausedFrames_ = 0;
  pausedAt_ = time_.now();
}

void PulseAudioOutput::startAfterQuiet() {
  // The stream has played out all it was given and run dry. Through
  // pipewire-pulse the count of room is then not the stream's: the next
  // request leaves out 2240 frames (47 ms at 48 kHz) as if the stream still
  // held them, so a writer that fills by it holds that much less than it
  // counts, and a stall of half the buffer is heard, until the stream
  // breaks once and the count is right again. Once the server has flushed
  // the stream, its next request is for all of it, as PulseAudio's is
  // after a pause anyway (there the flush changes nothing).
  pa_operation* flushed = pa_->stream_flush(stream_, nullptr, nullptr);
  if (flushed == nullptr) return;  // the write that follows finds the stream's failure
  const Clock::time_point deadline = time_.now() + stallLimit;
  bool looped = true;
  while (pa_->operation_get_state(flushed) == PA_OPERATION_RUNNING && connected() && time_.now() < deadline &&
         (looped = iterate(deadline))) {
  }
  const bool done = pa_->operation_get_state(flushed) != PA_OPERATION_RUNNING;
  if (!done) pa_->operation_cancel(flushed);
  pa_->operation_unref(flushed);
  if (!looped) {
    giveUp("libpulse's main loop failed");
  } else if (!done && connected()) {
    giveUp("it took no sound for " + limitText());
  }
  unsent_ = false;
  anchorFrames_ = 0;
  anchorTime_ = time_.now();
}

void PulseAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (!broken_ && stream_ != nullptr) {
    // Everything the writer holds (at most the buffer) has played out
    // once the pause has lasted the buffer and a period.
    const auto quiet =
        std::chrono::microseconds((bufferFrames_ + format_.periodFrames) * 1000000u / format_.sampleRate);
    if (paused_ && time_.now() - pausedAt_ >= quiet) startAfterQuiet();
    if (paused_) timingAsked_ = {};  // asked again after this write
    paused_ = false;
  }
  if (!broken_ && stream_ != nullptr) {
    const Clock::time_point deadline = time_.now() + stallLimit;
    // With a period or more in the server, what is written now can go with
    // the next exchange, which comes before the writer waits for room,
    // holds or pauses: one signal to the server for each of its requests
    // instead of one a period.
    const bool soon = estimatedAhead(time_.now()) < format_.periodFrames;
    bool slept = false;  // since the last frames went out
    while (count > 0) {
      if (!connected()) {
        giveUp(serverError());
        break;
      }
      const std::optional<std::size_t> streamRoomFrames = streamRoom();
      if (!streamRoomFrames) {
        giveUp(serverError());
        break;
      }
      if (const std::size_t room = writerRoom(*streamRoomFrames); room > 0) {
        const std::size_t n = std::min(count, room);
        if (pa_->stream_write(stream_, frames, n * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
          giveUp(serverError());
          break;
        }
        wrote(n);
        frames += n;
        count -= n;
        slept = false;
        continue;
      }
      const Clock::time_point now = time_.now();
      if (now >= deadline) {
        giveUp("it took no sound for " + limitText());
        break;
      }
      if (!slept) {
        // The server asks for more once it has played down to a buffer
        // less minreq: until then a plain sleep, not the main loop's poll,
        // which would wake for each of its other messages (a release of
        // every block of shared memory it has played, one a write).
        slept = true;
        const Clock::time_point due = whenAheadIs(bufferFrames_ - std::min(bufferFrames_, requestFrames_), now);
        if (due > now) {
          send();
          time_.sleepFor(std::min(due, deadline) - time_.now());
          exchange();
          heard(false);
          continue;
        }
      }
      unsent_ = false;  // the loop sends it
      if (!iterate(deadline)) {
        giveUp("libpulse's main loop failed");
        break;
      }
      heard(true);
    }
    if (!broken_) {
      unsent_ = true;
      if (soon) send();
    }
  }
  if (broken_) pacer_.wrote(count);
}

void PulseAudioOutput::send() {
  if (!unsent_) return;
  unsent_ = false;
  exchange();
  heard(false);
}

std::uint64_t PulseAudioOutput::framesAhead() {
  if (broken_) return pacer_.framesAhead();
  if (stream_ == nullptr) return 0;
  // Asked before the writer holds or pauses: what it handed over goes to
  // the server first.
  send();
  return std::min(countedAhead(), estimatedAhead(time_.now()));
}

void PulseAudioOutput::close() {
  if (loop_ == nullptr) return;
  if (!broken_ && stream_ != nullptr && connected()) {
    // What was handed over plays out, within the limit; a server that does
    // not answer meanwhile is simply left.
    unsent_ = false;
    exchange();
    pa_operation* drain = pa_->stream_drain(stream_, nullptr, nullptr);
    const Clock::time_point deadline = time_.now() + stallLimit;
    while (drain != nullptr && pa_->operation_get_state(drain) == PA_OPERATION_RUNNING && connected() &&
           time_.now() < deadline && iterate(deadline)) {
    }
    if (drain != nullptr) {
      if (pa_->operation_get_state(drain) == PA_OPERATION_RUNNING) pa_->operation_cancel(drain);
      pa_->operation_unref(drain);
    }
  }
  release();
}

void PulseAudioOutput::release() {
  // None of these waits for the server: a disconnect closes the socket.
  if (timing_ != nullptr) {
    pa_->operation_cancel(timing_);
    pa_->operation_unref(timing_);
    timing_ = nullptr;
  }
  if (stream_ != nullptr) {
    if (pa_->stream_get_state(stream_) == PA_STREAM_READY) pa_->stream_disconnect(stream_);
    pa_->stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_->context_disconnect(context_);
    pa_->context_unref(context_);
    context_ = nullptr;
  }
  if (loop_ != nullptr) {
    pa_->mainloop_free(loop_);
    loop_ = nullptr;
  }
}

}  // namespace vorna
