/*
 * Joins each lead byte with whatever byte follows it; lead_ carries an unpaired one over, so a
 * character split between two feeds still gives one event.
 */
#include "console/redirected_key_decoder.h"

#include "runtime/shift_jis.h"

namespace vorna {

std::vector<KeyEvent> RedirectedKeyDecoder::feed(std::string_view bytes) {
  std::vector<KeyEvent> out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    if (lead_) {
      out.push_back(KeyEvent::doubleByte(*lead_, b));
      lead_.reset();
    } else if (isLeadByte(b)) {
      lead_ = b;
    } else {
      out.push_back(KeyEvent::character(b));
    }
  }
  return out;
}

}  // namespace vorna
