/*
 * Checks how RedirectedKeyDecoder cuts a stream of Shift-JIS bytes into keys. A lead byte is held
 * until the next byte arrives, even across calls of feed, and both become one double-byte key;
 * other bytes are keys of their own. finish drops a lead byte still held.
 */
#include "console/redirected_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_description.h"

namespace vorna {
namespace {

using test::describeAll;

// The literal before "5" is split because a hex escape takes in every hex digit that follows it.
TEST(RedirectedKeyDecoder, EveryByteIsAKeyAndLeadBytesPairUp) {
  struct Case {
    const char* what;
    std::vector<std::string> feeds;
    std::vector<KeyEvent> expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"ASCII and control bytes as they are",
       {"a\x03\x1b[A\x7f\n\r"},
       {KeyEvent::character('a'), KeyEvent::character(3), KeyEvent::character(27), KeyEvent::character('['),
        KeyEvent::character('A'), KeyEvent::character(127), KeyEvent::character(10), KeyEvent::character(13)}},
      {"a lead byte and the byte after it", {"\x82\x50" "5"},
       {KeyEvent::doubleByte(0x82, 0x50), KeyEvent::character('5')}},
      {"lead bytes at both ends of their range", {"\x81\x40\x9f\xfc\xe0\x40\xfc\x4b"},
       {KeyEvent::doubleByte(0x81, 0x40), KeyEvent::doubleByte(0x9F, 0xFC), KeyEvent::doubleByte(0xE0, 0x40),
        KeyEvent::doubleByte(0xFC, 0x4B)}},
      {"the byte after a lead byte is taken whatever it is", {"\x82\r"}, {KeyEvent::doubleByte(0x82, 13)}},
      {"half-width katakana and 0x80, 0xA0 are single", {"\xb1\x80\xa0"},
       {KeyEvent::character(0xB1), KeyEvent::character(0x80), KeyEvent::character(0xA0)}},
      {"a pair split between reads", {"x\x83", "\x41y"},
       {KeyEvent::character('x'), KeyEvent::doubleByte(0x83, 0x41), KeyEvent::character('y')}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // One decoder serves all feeds of a case, so 0x83 from the first read can pair with 0x41 from
    // the second.
    RedirectedKeyDecoder decoder;
    std::vector<KeyEvent> got;
    for (const std::string& feed : c.feeds) {
      auto part = decoder.feed(feed);
      got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(describeAll(got), describeAll(c.expected)) << c.what;
  }
}

TEST(RedirectedKeyDecoder, LeadByteAtTheEndIsDropped) {
  RedirectedKeyDecoder decoder;
  EXPECT_EQ(describeAll(decoder.feed("z\x82")), describeAll(std::vector{KeyEvent::character('z')}));
  // Without this call the held 0x82 would pair with 'q' into one double-byte key.
  decoder.finish();
  EXPECT_EQ(describeAll(decoder.feed("q")), describeAll(std::vector{KeyEvent::character('q')}));
}

}  // namespace
}  // namespace vorna
