#include "platform/terminal/terminfo_entry.h"

#include <curses.h>
#include <term.h>

#include <mutex>

namespace vorna {
namespace {

struct Capability {
  const char* name;
  TerminalKey key;
};

// clang-format off
constexpr Capability keyCapabilities[] = {
    {"kf1", TerminalKey::f1},          {"kf2", TerminalKey::f2},          {"kf3", TerminalKey::f3},
    {"kf4", TerminalKey::f4},          {"kf5", TerminalKey::f5},          {"kf6", TerminalKey::f6},
    {"kf7", TerminalKey::f7},          {"kf8", TerminalKey::f8},          {"kf9", TerminalKey::f9},
    {"kf10", TerminalKey::f10},        {"kf11", TerminalKey::f11},        {"kf12", TerminalKey::f12},
    {"kcuu1", TerminalKey::up},        {"kcud1", TerminalKey::down},      {"kcuf1", TerminalKey::right},
    {"kcub1", TerminalKey::left},      {"khome", TerminalKey::home},      {"kend", TerminalKey::end},
    {"kich1", TerminalKey::insert},    {"kdch1", TerminalKey::del},       {"kpp", TerminalKey::pageUp},
    {"knp", TerminalKey::pageDown},
};
// clang-format on

// A string capability of the current entry; empty when it has none.
std::string stringCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

}  // namespace

std::optional<TerminfoEntry> readTerminfoEntry(const char* term) {
  if (term == nullptr || *term == '\0') return std::nullopt;
  // The library keeps the entry it loads in one global.
  static std::mutex loading;
  std::lock_guard lock(loading);
  int status = 0;
  // With a status to fill in, setupterm reports a missing entry there
  // instead of printing and exiting. No descriptor: the entry's strings
  // are all that is wanted.
  if (setupterm(term, -1, &status) != OK) return std::nullopt;
  TerminfoEntry entry;
  entry.keypadTransmit = stringCapability("smkx");
  entry.keypadLocal = stringCapability("rmkx");
  for (const Capability& c : keyCapabilities) {
    std::string bytes = stringCapability(c.name);
    if (!bytes.empty()) entry.keys.push_back({std::move(bytes), c.key});
  }
  del_curterm(cur_term);
  cur_term = nullptr;
  return entry;
}

}  // namespace vorna
