#include "platform/terminal/terminfo_entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "support/terminfo_folder.h"

namespace vorna {
namespace {

// TERMINFO pointed at a folder for the length of a test.
class TerminfoVariable {
 public:
  explicit TerminfoVariable(const std::string& folder) {
    if (const char* old = std::getenv("TERMINFO")) old_ = old;
    ::setenv("TERMINFO", folder.c_str(), 1);
  }
  ~TerminfoVariable() {
    if (old_) {
      ::setenv("TERMINFO", old_->c_str(), 1);
    } else {
      ::unsetenv("TERMINFO");
    }
  }

 private:
  std::optional<std::string> old_;
};

std::optional<std::string> keyString(const TerminfoEntry& entry, TerminalKey key) {
  for (const KeyString& k : entry.keys) {
    if (k.key == key) return k.bytes;
  }
  return std::nullopt;
}

TEST(TerminfoEntry, ReadsKeypadModeAndKeyStringsOfTheEntry) {
  test::TerminfoFolder folder;
  TerminfoVariable variable(folder.path());
  std::optional<TerminfoEntry> entry = readTerminfoEntry(test::testTerminalName);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->keypadTransmit, "\x1b[?1h\x1b=");
  EXPECT_EQ(entry->keypadLocal, "\x1b[?1l\x1b>");
  // clang-format off
  const std::vector<std::pair<TerminalKey, std::string>> expected = {
      {TerminalKey::del, "\x1b[91~"},    {TerminalKey::insert, "\x1b[92~"}, {TerminalKey::home, "\x1b[93~"},
      {TerminalKey::end, "\x1b[94~"},    {TerminalKey::pageUp, "\x1b[95~"}, {TerminalKey::pageDown, "\x1b[96~"},
      {TerminalKey::f11, "\x1b[97~"},    {TerminalKey::f12, "\x1b[98~"},
  };
  // clang-format on
  for (const auto& [key, bytes] : expected) EXPECT_EQ(keyString(*entry, key), bytes) << static_cast<int>(key);
  // Keys the entry does not name are not made up.
  EXPECT_FALSE(keyString(*entry, TerminalKey::f1).has_value());
  EXPECT_EQ(entry->keys.size(), expected.size());
}

TEST(TerminfoEntry, NoEntryForAnUnknownOrMissingTerminal) {
  test::TerminfoFolder folder;
  TerminfoVariable variable(folder.path());
  EXPECT_FALSE(readTerminfoEntry("vorna-no-such-terminal").has_value());
  EXPECT_FALSE(readTerminfoEntry("").has_value());
  EXPECT_FALSE(readTerminfoEntry(nullptr).has_value());
}

// The editing and function keys of the terminals people use, as their
// terminfo entries give them in keypad-transmit mode: each must reach the
// program as its key, through the entry's strings and through the built-in
// sequences alike (for a terminal run without its entry).
TEST(TerminfoEntry, KeysOfCommonTerminalsDecodeWithAndWithoutTheirEntry) {
  struct Key {
    TerminalKey key;
    DecodedKey expected;
  };
  const std::vector<Key> keys = {
      {TerminalKey::del, KeyEvent::specialKey(SpecialKey::del)},
      {TerminalKey::insert, KeyEvent::specialKey(SpecialKey::insert)},
      {TerminalKey::home, KeyEvent::specialKey(SpecialKey::homeClear)},
      {TerminalKey::end, KeyEvent::specialKey(SpecialKey::help)},
      {TerminalKey::pageUp, KeyEvent::specialKey(SpecialKey::rollDown)},
      {TerminalKey::pageDown, KeyEvent::specialKey(SpecialKey::rollUp)},
      {TerminalKey::f12, BreakKey::stop},
      {TerminalKey::up, KeyEvent::specialKey(SpecialKey::up)},
      {TerminalKey::left, KeyEvent::specialKey(SpecialKey::left)},
  };
  // st, xterm, urxvt, VTE, konsole, kitty, tmux, GNU screen, the Linux console.
  const char* const terminals[] = {
      "st-256color", "xterm",         "xterm-256color", "rxvt-unicode-256color", "vte-256color", "konsole-256color",
      "xterm-kitty", "tmux-256color", "screen",         "screen-256color",       "linux",
  };
  const KeyDecoder::TimePoint t0{};
  for (const char* term : terminals) {
    std::optional<TerminfoEntry> entry = readTerminfoEntry(term);
    ASSERT_TRUE(entry.has_value()) << term << ": no terminfo entry (scripts/install-deps.sh test installs them)";
    if (std::string(term) != "linux") {
      EXPECT_FALSE(entry->keypadTransmit.empty()) << term;
    }
    for (const Key& k : keys) {
      std::optional<std::string> bytes = keyString(*entry, k.key);
      ASSERT_TRUE(bytes.has_value()) << term << " names no key " << static_cast<int>(k.key);
      KeyDecoder described(entry->keys);
      KeyDecoder builtIn;
      EXPECT_EQ(described.feed(*bytes, t0), std::vector{k.expected}) << term << " key " << static_cast<int>(k.key);
      EXPECT_EQ(builtIn.feed(*bytes, t0), std::vector{k.expected}) << term << " key " << static_cast<int>(k.key);
    }
    // F11 is COPY, which has no printer to go to: nothing.
    std::optional<std::string> f11 = keyString(*entry, TerminalKey::f11);
    ASSERT_TRUE(f11.has_value()) << term;
    EXPECT_TRUE(KeyDecoder(entry->keys).feed(*f11, t0).empty()) << term;
    EXPECT_TRUE(KeyDecoder().feed(*f11, t0).empty()) << term;
  }
}

}  // namespace
}  // namespace vorna
