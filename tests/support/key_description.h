/*
 * Turns each kind of decoded key into a short text through a set of describe overloads. The
 * variant overload visits the item and hands its content to the overload for that type, and
 * special keys get their name from a table. Whole sequences go through describeAll, which works
 * for a vector of one key type as well as of the variant.
 */
#pragma once
// Readable names for decoded keys, so that a failed comparison says which
// key came instead of printing raw bytes.

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "console/key_decoder.h"

namespace vorna::test {

inline std::string describeSpecial(SpecialKey key) {
  // Indexed by the numeric value of SpecialKey, so the order here must match the enumerators. A
  // value past the end, such as 30, becomes "special#30".
  static const char* const names[] = {
      "F1",       "F2",       "F3",       "F4",        "F5",         "F6",       "F7",       "F8",
      "F9",       "F10",      "SHIFT+F1", "SHIFT+F2",  "SHIFT+F3",   "SHIFT+F4", "SHIFT+F5", "SHIFT+F6",
      "SHIFT+F7", "SHIFT+F8", "SHIFT+F9", "SHIFT+F10", "RollUp",     "RollDown", "Insert",   "Delete",
      "Up",       "Left",     "Right",    "Down",      "Home/Clear", "Help",
  };
  auto index = static_cast<std::size_t>(key);
  if (index < std::size(names)) return names[index];
  return "special#" + std::to_string(index);
}

inline std::string describe(const KeyEvent& key) {
  char text[48];
  switch (key.kind) {
    case KeyEvent::Kind::character:
      // Printable ASCII is quoted, so 0x41 reads char 'A'; control codes and bytes from 0x7F up
      // are shown in hex, so 0x0D reads char 0x0D.
      if (key.byte >= 0x20 && key.byte < 0x7F) {
        std::snprintf(text, sizeof text, "char '%c'", key.byte);
      } else {
        std::snprintf(text, sizeof text, "char 0x%02X", key.byte);
      }
      return text;
    case KeyEvent::Kind::doubleByte:
      std::snprintf(text, sizeof text, "double 0x%02X 0x%02X", key.byte, key.trail);
      return text;
    case KeyEvent::Kind::special: return "special " + describeSpecial(key.special);
  }
  return "?";
}

inline std::string describe(BreakKey key) {
  switch (key) {
    case BreakKey::stop: return "break STOP";
    case BreakKey::ctrlC: return "break CTRL+C";
    case BreakKey::pause: return "break pause";
    case BreakKey::resume: return "break resume";
    case BreakKey::printerEcho: return "break printer-echo";
  }
  return "break ?";
}

inline std::string describe(SuspendKey) { return "suspend"; }

inline std::string describe(const DecodedKey& item) {
  // The overload is chosen at compile time for each alternative, so a new alternative needs its
  // own describe.
  return std::visit([](const auto& k) { return describe(k); }, item);
}

template <typename T>
std::vector<std::string> describeAll(const std::vector<T>& items) {
  std::vector<std::string> out;
  for (const T& item : items) out.push_back(describe(item));
  return out;
}

}  // namespace vorna::test
