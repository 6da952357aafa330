// numericValue and readNumeral on any byte string: the two agree on the
// value and on the error, the reading stays inside the text and ends on a
// character boundary, and reading just the consumed part gives the same
// numeral again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_check.h"
#include "runtime/numeric_value.h"
#include "runtime/run_time_error.h"
#include "runtime/shift_jis.h"

namespace {

using vorna::NumeralReading;
using vorna::RuntimeError;

struct Outcome {
  std::optional<NumeralReading> reading;
  std::optional<double> value;
  std::uint16_t error = 0;
};

Outcome readBoth(std::string_view text) {
  Outcome outcome;
  std::uint16_t readError = 0;
  try {
    outcome.reading = vorna::readNumeral(text);
  } catch (const RuntimeError& e) {
    readError = e.errorCode();
  }
  std::uint16_t valueError = 0;
  try {
    outcome.value = vorna::numericValue(text);
  } catch (const RuntimeError& e) {
    valueError = e.errorCode();
  }
  FUZZ_REQUIRE(readError == valueError);
  FUZZ_REQUIRE(outcome.reading.has_value() == outcome.value.has_value());
  outcome.error = readError;
  return outcome;
}

// Numbered errors 2, 6 and 13 are the only ones these readers raise.
bool allowedError(std::uint16_t code) {
  return code == (vorna::errorGroup::numbered | vorna::errorNumber::syntax) ||
         code == (vorna::errorGroup::numbered | vorna::errorNumber::overflow) ||
         code == (vorna::errorGroup::numbered | vorna::errorNumber::typeMismatch);
}

// True when byte index i of the text starts a character, scanning from the
// start (a trail byte may look like a lead byte).
bool onCharacterBoundary(std::string_view text, std::size_t i) {
  std::size_t at = 0;
  while (at < i) {
    at += vorna::isLeadByte(static_cast<std::uint8_t>(text[at])) && at + 1 < text.size() ? 2 : 1;
  }
  return at == i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome outcome = readBoth(text);
  if (!outcome.reading) {
    FUZZ_REQUIRE(allowedError(outcome.error));
    return 0;
  }
  const NumeralReading& reading = *outcome.reading;
  const double value = *outcome.value;

  FUZZ_REQUIRE(reading.consumed <= size);
  // One finite double, never subnormal, from both readers.
  FUZZ_REQUIRE(std::isfinite(value));
  FUZZ_REQUIRE(value == reading.value);
  FUZZ_REQUIRE(std::fpclassify(value) != FP_SUBNORMAL);
  if (!reading.hasNumeral) {
    FUZZ_REQUIRE(reading.value == 0 && reading.consumed == 0);
    return 0;
  }
  FUZZ_REQUIRE(reading.consumed > 0);
  FUZZ_REQUIRE(onCharacterBoundary(text, reading.consumed));

  // The characters after the numeral are ignored, so the consumed part on
  // its own is the same numeral with the same value.
  const Outcome again = readBoth(text.substr(0, reading.consumed));
  FUZZ_REQUIRE(again.reading.has_value());
  FUZZ_REQUIRE(again.reading->hasNumeral);
  FUZZ_REQUIRE(again.reading->consumed == reading.consumed);
  FUZZ_REQUIRE(again.reading->value == reading.value);
  return 0;
}
