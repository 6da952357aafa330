// The terminal key decoder on any byte stream, fed in chunks at moments a
// few milliseconds to a second apart, with looks for a lone Escape in
// between. The input is a sequence of steps: a control byte (bits 0..3: the
// chunk's length, 0..15; bits 4..6: the time step; bit 7: look for the
// timeout before feeding) followed by the chunk.
//
// Every key delivered must be one the keyboard queue can hold. And the
// chunks must not matter: the same bytes fed in those chunks at one moment
// give the same keys as fed all at once. Both hold with the built-in
// sequences alone and with a terminal description's key strings, some of
// which begin others or built-in sequences, and for terminals that send
// UTF-8, EUC-JP or Shift-JIS.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/key_decoder.h"
#include "console/key_event.h"
#include "fuzz_check.h"
#include "runtime/break_keys.h"
#include "runtime/shift_jis.h"

namespace {

using namespace std::chrono_literals;
using vorna::BreakKey;
using vorna::DecodedKey;
using vorna::KeyDecoder;
using vorna::KeyEvent;
using vorna::SpecialKey;

// Around the Escape timeout on both sides, and far beyond it.
constexpr std::chrono::milliseconds timeSteps[8] = {0ms, 1ms, 10ms, 49ms, 50ms, 51ms, 200ms, 1000ms};

bool validTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

void checkKey(const DecodedKey& decoded) {
  if (const auto* breakKey = std::get_if<BreakKey>(&decoded)) {
    FUZZ_REQUIRE(*breakKey <= BreakKey::printerEcho);
    return;
  }
  if (std::holds_alternative<vorna::SuspendKey>(decoded)) return;
  const KeyEvent& key = std::get<KeyEvent>(decoded);
  switch (key.kind) {
    case KeyEvent::Kind::character:
      FUZZ_REQUIRE((key.byte >= 1 && key.byte <= 126) || (key.byte >= 161 && key.byte <= 223));
      break;
    case KeyEvent::Kind::doubleByte:
      FUZZ_REQUIRE(vorna::isLeadByte(key.byte));
      FUZZ_REQUIRE(validTrail(key.trail));
      break;
    case KeyEvent::Kind::special: FUZZ_REQUIRE(key.special <= SpecialKey::help); break;
    default: FUZZ_REQUIRE(!"a key of no known kind");
  }
}

void take(std::vector<DecodedKey>& all, const std::vector<DecodedKey>& keys) {
  for (const DecodedKey& key : keys) checkKey(key);
  all.insert(all.end(), keys.begin(), keys.end());
}

struct Step {
  std::string_view chunk;
  std::chrono::milliseconds advance;
  bool lookFirst;
};

std::vector<Step> readSteps(std::string_view input) {
  std::vector<Step> steps;
  while (!input.empty()) {
    const auto control = static_cast<std::uint8_t>(input[0]);
    input.remove_prefix(1);
    const std::size_t length = std::min<std::size_t>(control & 0x0F, input.size());
    steps.push_back({input.substr(0, length), timeSteps[(control >> 4) & 7], (control & 0x80) != 0});
    input.remove_prefix(length);
  }
  return steps;
}

// A look at or past the deadline settles everything that was due then.
void lookForTimeout(KeyDecoder& decoder, KeyDecoder::TimePoint now, std::vector<DecodedKey>& all) {
  take(all, decoder.timeout(now));
  const auto due = decoder.deadline();
  FUZZ_REQUIRE(!due || *due > now);
}

// Key strings as a terminfo entry might give them.
// clang-format off
const std::vector<vorna::KeyString> describedKeys = {
    {"\x1b[91~", vorna::TerminalKey::del}, {"\x1b[9", vorna::TerminalKey::f2}, {"\x1bOw", vorna::TerminalKey::f1},
    {"\x1b[1;5", vorna::TerminalKey::end}, {"\x1bx", vorna::TerminalKey::home}, {"\x1b[200~", vorna::TerminalKey::f12},
};
// clang-format on

void checkDecoder(const std::vector<Step>& steps, const std::vector<vorna::KeyString>& keyStrings,
                  vorna::TerminalEncoding encoding = vorna::TerminalEncoding::utf8,
                  std::optional<std::uint8_t> suspendByte = std::nullopt) {
  const KeyDecoder::TimePoint start{};

  // Chunks at moments apart.
  {
    KeyDecoder decoder(keyStrings, encoding, suspendByte);
    std::vector<DecodedKey> keys;
    KeyDecoder::TimePoint now = start;
    for (const Step& step : steps) {
      now += step.advance;
      if (step.lookFirst) lookForTimeout(decoder, now, keys);
      take(keys, decoder.feed(step.chunk, now));
      // An Escape's timeout counts from the feed that last added bytes; a
      // paste ends no later than its own timeout after this feed.
      const auto due = decoder.deadline();
      if (due && !step.chunk.empty()) {
        FUZZ_REQUIRE(*due == now + KeyDecoder::escapeTimeout ||
                     (decoder.pasting() && *due > now && *due <= now + KeyDecoder::pasteTimeout));
      }
    }
    lookForTimeout(decoder, now + 1s, keys);
  }

  // The same chunks at one moment against all the bytes at once.
  KeyDecoder chunked(keyStrings, encoding, suspendByte);
  std::vector<DecodedKey> fromChunks;
  std::string bytes;
  for (const Step& step : steps) {
    take(fromChunks, chunked.feed(step.chunk, start));
    bytes.append(step.chunk);
  }
  take(fromChunks, chunked.timeout(start + 1s));

  KeyDecoder whole(keyStrings, encoding, suspendByte);
  std::vector<DecodedKey> fromWhole;
  take(fromWhole, whole.feed(bytes, start));
  take(fromWhole, whole.timeout(start + 1s));
  FUZZ_REQUIRE(fromChunks == fromWhole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Step> steps = readSteps(std::string_view(reinterpret_cast<const char*>(data), size));
  checkDecoder(steps, {});
  checkDecoder(steps, describedKeys, vorna::TerminalEncoding::utf8, std::uint8_t{0x1A});
  checkDecoder(steps, {}, vorna::TerminalEncoding::eucJp);
  checkDecoder(steps, {}, vorna::TerminalEncoding::shiftJis);
  return 0;
}
