#include "platform/audio/audio_wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/system/fd_io.h"

namespace vorna {
namespace {

void putLittle(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The largest data chunk whose RIFF size still fits in 32 bits.
constexpr std::uint64_t maxDataBytes = 0xFFFFFFFFu - 36u - 1u;

}  // namespace

WavAudioOutput::WavAudioOutput(std::string path, SteadyTime& time) : path_(std::move(path)), pacer_(time) {}

WavAudioOutput::~WavAudioOutput() { close(); }

std::string WavAudioOutput::cannotWrite(const std::string& reason) const {
  return "cannot write \"" + path_ + "\": " + reason;
}

std::string WavAudioOutput::prepare() {
  if (fd_ >= 0) return {};
  // O_NONBLOCK: opening a FIFO must not wait for a reader. O_NOFOLLOW: a
  // symbolic link is refused, never the file it names replaced.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == ELOOP) return cannotWrite("it is a symbolic link (a WAV is never written through one)");
  if (fd < 0) return cannotWrite(errno == ENXIO ? "it is a FIFO that nothing reads" : std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ||
      ::lseek(fd, 0, SEEK_SET) < 0) {
    ::close(fd);
    return cannotWrite("a WAV needs a file whose header can be rewritten, not a pipe or a socket");
  }
  // Only a regular file is emptied, once it is known to be one.
  if ((S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, 0) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(fd);
    return cannotWrite(reason);
  }
  fd_ = fd;
  return {};
}

std::string WavAudioOutput::open(const AudioFormat& format) {
  if (std::string refused = prepare(); !refused.empty()) return refused;
  std::uint8_t* header = header_;
  std::memcpy(header, "RIFF", 4);
  putLittle(header + 4, 36, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  putLittle(header + 16, 16, 4);  // fmt chunk size
  putLittle(header + 20, 1, 2);   // PCM
  putLittle(header + 22, 1, 2);   // mono
  putLittle(header + 24, format.sampleRate, 4);
  putLittle(header + 28, format.sampleRate * 2, 4);  // bytes per second
  putLittle(header + 32, 2, 2);                      // bytes per frame
  putLittle(header + 34, 16, 2);                     // bits per sample
  std::memcpy(header + 36, "data", 4);
  putLittle(header + 40, 0, 4);
  if (!writeAllAt(fd_, header, headerBytes, 0)) {
    const std::string reason = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return cannotWrite(reason);
  }
  dataBytes_ = 0;
  full_ = false;
  failure_.clear();
  pending_.clear();
  flushBytes_ = 2 * format.bufferFrames;
  pending_.reserve(flushBytes_ + 2 * format.periodFrames);
  // Waits with a period left in hand: a wake-up (and a write) a buffer.
  pacer_.start(format.sampleRate, format.bufferFrames, format.periodFrames);
  return {};
}

void WavAudioOutput::writeSizes() {
  // Both sizes in one write: the bytes between them are the header's own.
  putLittle(header_ + 4, static_cast<std::uint32_t>(36 + dataBytes_), 4);
  putLittle(header_ + 40, static_cast<std::uint32_t>(dataBytes_), 4);
  if (!writeAllAt(fd_, header_ + 4, headerBytes - 4, 4)) failed(errno);
}

void WavAudioOutput::failed(int error) {
  full_ = true;
  if (failure_.empty()) failure_ = cannotWrite(std::strerror(error));
  // Part of a sample may have gone out: the file ends where its data chunk
  // ends.
  // (On a device, which has nothing beyond, this fails and does no harm.)
  const int cut = ::ftruncate(fd_, static_cast<off_t>(headerBytes + dataBytes_));
  (void)cut;
}

void WavAudioOutput::append(const std::uint8_t* bytes, std::size_t size) {
  if (fd_ < 0 || full_) return;
  // The data chunk ends at the format's 4 GB limit: what fits goes in.
  const bool fits = dataBytes_ + size <= maxDataBytes;
  if (!fits) size = static_cast<std::size_t>(maxDataBytes - dataBytes_) & ~std::size_t{1};
  const std::size_t wrote = writeAt(fd_, bytes, size, static_cast<off_t>(headerBytes + dataBytes_));
  const int error = errno;
  dataBytes_ += wrote & ~std::size_t{1};  // whole samples
  if (wrote < size) {
    // A full file system, the file-size limit: the samples that went out
    // are counted, and the file is cut after them.
    failed(error);
    writeSizes();
    return;
  }
  writeSizes();
  if (!fits) full_ = true;
}

void WavAudioOutput::flush() {
  if (pending_.empty()) return;
  append(pending_.data(), pending_.size());
  pending_.clear();
}

void WavAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (fd_ >= 0 && !full_) {
    const std::size_t at = pending_.size();
    pending_.resize(at + count * 2);
    for (std::size_t i = 0; i < count; ++i) putLittle(&pending_[at + 2 * i], static_cast<std::uint16_t>(frames[i]), 2);
  }
  if (const auto due = pacer_.count(count)) {
    flush();
    pacer_.waitUntil(*due);
  } else if (pending_.size() >= flushBytes_) {
    flush();
  }
}

void WavAudioOutput::pausedFor(std::uint64_t frames) {
  // The time has already passed: written at once, not paced, in pieces of
  // a second so that the header follows along.
  flush();
  static constexpr std::size_t pieceFrames = 48000;
  const std::vector<std::uint8_t> zeros(2 * static_cast<std::size_t>(std::min<std::uint64_t>(frames, pieceFrames)), 0);
  while (frames > 0 && fd_ >= 0 && !full_) {
    const std::size_t n = frames < pieceFrames ? static_cast<std::size_t>(frames) : pieceFrames;
    append(zeros.data(), 2 * n);
    frames -= n;
  }
  pacer_.resume();
}

void WavAudioOutput::close() {
  if (fd_ < 0) return;
  flush();
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vorna
