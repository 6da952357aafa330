/*
 * Builds tone strings' variable references and supplies the values they name. A test stores a
 * value under a type code and address, puts the matching reference bytes in a tone string, and the
 * player looks the value up through the ToneVariables interface while its queue runs on the rig's
 * hand-delivered ticks.
 */
#pragma once
// A tone player on a hand-driven queue, with a small table of program
// variables that "X" and "=" refer to.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "support/tone_test_fixtures.h"
#include "tone/tone_player.h"

namespace vorna::test {

// The three bytes that name a variable inside a tone string.
inline std::string reference(std::uint8_t typeCode, std::uint16_t address) {
  std::string bytes;
  bytes.push_back(static_cast<char>(typeCode));
  // Low byte first: address 0x1234 is appended as 0x34, then 0x12.
  bytes.push_back(static_cast<char>(address & 0xFF));
  bytes.push_back(static_cast<char>(address >> 8));
  return bytes;
}

class FakeVariables : public ToneVariables {
 public:
  void setString(std::uint8_t typeCode, std::uint16_t address, std::string text) {
    values_[{typeCode, address}] = std::move(text);
  }
  void setNumber(std::uint8_t typeCode, std::uint16_t address, double value) { values_[{typeCode, address}] = value; }

  std::optional<std::string> stringVariable(std::uint8_t typeCode, std::uint16_t address) const override {
    const auto found = values_.find({typeCode, address});
    // A number stored under this key counts as absent here, just as a string does for
    // numberVariable. Both kinds share one map, so the later set replaces the earlier value.
    if (found == values_.end() || !std::holds_alternative<std::string>(found->second)) {
      return std::nullopt;
    }
    return std::get<std::string>(found->second);
  }
  std::optional<double> numberVariable(std::uint8_t typeCode, std::uint16_t address) const override {
    const auto found = values_.find({typeCode, address});
    if (found == values_.end() || !std::holds_alternative<double>(found->second)) {
      return std::nullopt;
    }
    return std::get<double>(found->second);
  }

 private:
  std::map<std::pair<std::uint8_t, std::uint16_t>, std::variant<std::string, double>> values_;
};

struct PlayerRig : QueueRig {
  FakeVariables variables;
  int lineChecks = 0;
  // Declared last because it takes pointers to the members above; lineChecks counts how often the
  // player invokes its callback.
  TonePlayer player{queue, [this] { ++lineChecks; }, &variables};
};

}  // namespace vorna::test
