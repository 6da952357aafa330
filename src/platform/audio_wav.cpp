#include "platform/audio_wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fd_io.h"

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
  // O_NONBLOCK: opening a FIFO must not wait for a reader.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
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
  std::uint8_t header[headerBytes] = {};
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
  pacer_.start(format.sampleRate, format.bufferFrames);
  return {};
}

void WavAudioOutput::writeSizes() {
  std::uint8_t riff[4];
  std::uint8_t data[4];
  putLittle(riff, static_cast<std::uint32_t>(36 + dataBytes_), 4);
  putLittle(data, static_cast<std::uint32_t>(dataBytes_), 4);
  if (!writeAllAt(fd_, riff, 4, 4) || !writeAllAt(fd_, data, 4, 40)) failed(errno);
}

void WavAudioOutput::failed(int error) {
  full_ = true;
  if (failure_.empty()) failure_ = cannotWrite(std::strerror(error));
  // Part of a write may have gone out: the file ends where its data chunk
  // ends.
  // (On a device, which has nothing beyond, this fails and does no harm.)
  const int cut = ::ftruncate(fd_, static_cast<off_t>(headerBytes + dataBytes_));
  (void)cut;
}

void WavAudioOutput::append(const std::uint8_t* bytes, std::size_t size) {
  if (fd_ < 0 || full_) return;
  if (dataBytes_ + size > maxDataBytes) {
    full_ = true;
  } else if (writeAllAt(fd_, bytes, size, static_cast<off_t>(headerBytes + dataBytes_))) {
    dataBytes_ += size;
    writeSizes();
  } else {
    failed(errno);  // a full file system, the file-size limit
  }
}

void WavAudioOutput::write(const std::int16_t* frames, std::size_t count) {
  if (fd_ >= 0 && !full_) {
    bytes_.resize(count * 2);  // grows once, to the period's size
    for (std::size_t i = 0; i < count; ++i) putLittle(&bytes_[2 * i], static_cast<std::uint16_t>(frames[i]), 2);
    append(bytes_.data(), bytes_.size());
  }
  pacer_.wrote(count);
}

void WavAudioOutput::pausedFor(std::uint64_t frames) {
  // The time has already passed: written at once, not paced, in pieces of
  // a tenth of a second so that the header follows along.
  static constexpr std::size_t pieceFrames = 4800;
  const std::vector<std::uint8_t> zeros(2 * pieceFrames, 0);
  while (frames > 0 && fd_ >= 0 && !full_) {
    const std::size_t n = frames < pieceFrames ? static_cast<std::size_t>(frames) : pieceFrames;
    append(zeros.data(), 2 * n);
    frames -= n;
  }
  pacer_.resume();
}

void WavAudioOutput::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vorna
