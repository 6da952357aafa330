#include "platform/audio/audio_reconnecting.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vorna {

ReconnectingAudioOutput::ReconnectingAudioOutput(std::unique_ptr<AudioOutput> inner, Clock::duration bound,
                                                 SteadyTime& time)
    : inner_(std::move(inner)), bound_(bound), time_(time) {}

ReconnectingAudioOutput::~ReconnectingAudioOutput() { close(); }

std::string reconnectBoundText(SteadyTime::Clock::duration bound) {
  const double seconds = std::chrono::duration<double>(bound).count();
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

std::string ReconnectingAudioOutput::open(const AudioFormat& format) {
  format_ = format;
  schedule_.reset();
  failure_.clear();
  reason_.clear();
  paused_ = false;
  settling_.reset();
  reanchor(time_.now());
  behind_ = 0;
  heldUp_ = 0;
  riding_ = false;
  return inner_->open(format);
}

void ReconnectingAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (continued_.exchange(false, std::memory_order_relaxed)) {
    // The program itself was stopped: that time is not made up.
    reanchor(time_.now());
    behind_ = 0;
    heldUp_ = 0;
    riding_ = false;
    settling_.reset();
  }
  if (schedule_) {
    if (paused_) resumeAfterPause();
    if (!failure_.empty() || !schedule_->due(time_.now()) || !tryAgain()) {
      drop(count);
      return;
    }
  } else if (paused_) {
    resumeAfterPause();
  }
  if (settling_) keepToTheClock();
  // Frames that fell due while the output held the writer up are dropped.
  const std::size_t skipped = static_cast<std::size_t>(std::min<std::uint64_t>(count, behind_));
  behind_ -= skipped;
  frames += skipped;
  count -= skipped;
  if (count == 0) return;
  const Clock::time_point before = time_.now();
  inner_->write(frames, count);
  dropped_ += count;
  if (!inner_->failure().empty()) {
    breakDown(before);
    drop(count);
    return;
  }
  rideOverHold(count, time_.now() - before);
}

void ReconnectingAudioOutput::resumeAfterPause() {
  // As a device whose buffer is full of silence; what the writer still had
  // to catch up when it paused stays owed (the rest itself is not).
  paused_ = false;
  const Clock::time_point now = time_.now();
  reanchor(now);
  if (schedule_) {
    anchor_ = now - std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(static_cast<double>(owedAtPause_) / format_.sampleRate));
  } else {
    behind_ += owedAtPause_;
    dropped_ += owedAtPause_;
  }
  owedAtPause_ = 0;
}

void ReconnectingAudioOutput::reanchor(Clock::time_point now) {
  // As a device whose buffer is full.
  anchor_ = now;
  anchorAhead_ = format_.bufferFrames;
  dropped_ = 0;
}

void ReconnectingAudioOutput::rideOverHold(std::size_t count, Clock::duration took) {
  // How much longer the writes took than their sound lasts, less a
  // twentieth of each (so that the jitter of a device's wake-ups, either
  // way, never adds up): a device that paces the writer keeps this near
  // nothing; one that stopped taking sound without breaking raises it by
  // the time it held the writer. A writer that did not write (it rested,
  // or held for a released caller) is not held up by its device at all.
  const double rate = format_.sampleRate;
  const double over = std::chrono::duration<double>(took).count() * rate - static_cast<double>(count);
  if (riding_ && over <= static_cast<double>(format_.periodFrames)) riding_ = false;
  // Once a hold is ridden over, the rest of it is too, write by write.
  // Just after it was opened again (a sink still suspended, a server
  // still catching up), a quarter of a second is hold enough.
  const double limit = riding_ ? 0.0 : rate * (settling_ ? settlingHoldLimitMs : holdLimitMs) / 1000;
  if (heldUp_ + over > limit) {
    // A stop of the program itself looks the same: the signal thread,
    // continued with this one, tells it in a moment.
    // The device plays on meanwhile: no later for it.
    time_.sleepFor(holdCheck);
    if (continued_.load(std::memory_order_relaxed)) return;
    // What fell due while it was held is dropped, so what follows is heard
    // on its tick behind the buffer the device held.
    const auto lost = static_cast<std::uint64_t>(heldUp_ + std::max(over, 0.0));
    heldUp_ = 0;
    behind_ += lost;
    dropped_ += lost;
    if (!riding_) ++rides_;
    riding_ = true;
    return;
  }
  heldUp_ = std::max(0.0, heldUp_ + over - static_cast<double>(count) * 0.05);
  // The clock of the frames written, for a stream opened again: a
  // device's own clock, a little off the system's, is followed.
  const std::int64_t buffer = static_cast<std::int64_t>(format_.bufferFrames);
  const std::int64_t held = inHand(time_.now());
  if (held > buffer + 2 * static_cast<std::int64_t>(format_.periodFrames) && !settling_) {
    reanchor(time_.now());
  } else if (held < buffer) {
    anchorAhead_ +=
        static_cast<std::uint64_t>(std::min<std::int64_t>(buffer - held, static_cast<std::int64_t>(count / 1000 + 1)));
  }
}

void ReconnectingAudioOutput::breakDown(Clock::time_point lastGood) {
  ++breaks_;
  reason_ = inner_->failure();
  // What the output held when the write began, taken as a full buffer (the
  // writer keeps it so), plays out from then on.
  anchor_ = lastGood;
  anchorAhead_ = format_.bufferFrames;
  dropped_ = 0;
  behind_ = 0;
  heldUp_ = 0;
  riding_ = false;
  settling_.reset();
  paused_ = false;
  inner_->close();
  schedule_.emplace(time_.now(), bound_);
  if (bound_ <= Clock::duration::zero()) {
    schedule_->failed(time_.now());
    failure_ = reason_;
  }
}

bool ReconnectingAudioOutput::tryAgain() {
  const std::string error = inner_->reopen(format_);
  if (error.empty() && inner_->failure().empty()) {
    // Back. What the missing device still held goes first as silence, and
    // what it would have played meanwhile beyond that is dropped, so the
    // next frame is heard when it would have been without the break.
    const std::int64_t held = inHand(time_.now());
    schedule_.reset();
    reason_.clear();
    ++reopened_;
    behind_ = held < 0 ? static_cast<std::uint64_t>(-held) : 0;
    dropped_ += behind_;
    settling_ = time_.now() + settleTime;
    if (held > 0) {
      const std::vector<std::int16_t> silence(static_cast<std::size_t>(held), 0);
      inner_->write(silence.data(), silence.size());
      if (!inner_->failure().empty()) {
        // Broken again at once: the missing device's time goes on from
        // where it stood, the time that write took included.
        const Clock::time_point anchor = anchor_;
        const std::uint64_t ahead = anchorAhead_, dropped = dropped_;
        breakDown(time_.now());
        anchor_ = anchor;
        anchorAhead_ = ahead;
        dropped_ = dropped;
        return false;
      }
    }
    return true;
  }
  inner_->close();
  schedule_->failed(time_.now());
  if (schedule_->over()) failure_ = reason_ + "; it was not back within " + reconnectBoundText(bound_);
  return false;
}

void ReconnectingAudioOutput::keepToTheClock() {
  const Clock::time_point now = time_.now();
  if (now >= *settling_) {
    settling_.reset();
    return;
  }
  // A stream opened again may take its first sound late (a server
  // resuming its sink) or fast (a server catching up after it was
  // stopped): the writer is held to the clock, as the missing device was,
  // dropping what it fell behind by and waiting while it runs ahead.
  const std::int64_t held = inHand(now);
  if (held < -static_cast<std::int64_t>(format_.periodFrames)) {
    behind_ += static_cast<std::uint64_t>(-held);
    dropped_ += static_cast<std::uint64_t>(-held);
  } else if (held > static_cast<std::int64_t>(format_.bufferFrames + format_.periodFrames)) {
    time_.sleepFor(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(held - static_cast<std::int64_t>(format_.bufferFrames)) / format_.sampleRate)));
  }
}

std::int64_t ReconnectingAudioOutput::inHand(Clock::time_point now) const {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchor_).count();
  const auto played = static_cast<std::int64_t>(static_cast<double>(ns) * format_.sampleRate / 1e9);
  return static_cast<std::int64_t>(anchorAhead_ + dropped_) - played;
}

void ReconnectingAudioOutput::drop(std::size_t count) {
  dropped_ += count;
  // Behind the clock (the output held the writer up): nothing to wait
  // for, the writer catches up.
  const std::int64_t excess = inHand(time_.now()) - static_cast<std::int64_t>(format_.bufferFrames);
  if (excess <= 0) return;
  time_.sleepFor(std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(excess) / format_.sampleRate)));
}

std::uint64_t ReconnectingAudioOutput::framesAhead() {
  if (!schedule_) return inner_->framesAhead();
  const std::int64_t ahead = inHand(time_.now());
  return ahead > 0 ? static_cast<std::uint64_t>(ahead) : 0;
}

std::uint64_t ReconnectingAudioOutput::marginFrames(const AudioFormat& format) const {
  return inner_->pacing().marginFrames(format);
}

void ReconnectingAudioOutput::pause() {
  // After the rest the writes come at the pace of a device whose buffer is
  // full of silence, and the device's own pace is the clock's again.
  paused_ = true;
  const std::int64_t held = inHand(time_.now());
  // Only while down or just back is the clock of the frames the truth.
  owedAtPause_ = (schedule_ || settling_) && held < 0 ? static_cast<std::uint64_t>(-held) : 0;
  settling_.reset();
  if (!schedule_) inner_->pacing().pause();
}

void ReconnectingAudioOutput::pausedFor(std::uint64_t frames) {
  if (!schedule_) inner_->pacing().pausedFor(frames);
}

void ReconnectingAudioOutput::close() {
  if (inner_) inner_->close();
}

}  // namespace vorna
