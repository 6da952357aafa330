#include "platform/audio/audio_null.h"

namespace vorna {

std::string NullAudioOutput::open(const AudioFormat& format) {
  // Waits with a period left in hand: a wake-up a buffer.
  pacer_.start(format.sampleRate, format.bufferFrames, format.periodFrames);
  return {};
}

void NullAudioOutput::write(const std::int16_t*, std::size_t count) { pacer_.wrote(count); }

}  // namespace vorna
