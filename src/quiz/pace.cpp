#include "quiz/pace.h"

#include <limits>

#include "runtime/numeric_value.h"

namespace vorna {

Single paceForKeyValue(double v) {
  // The constant is a single that takes part in double arithmetic: it is
  // widened exactly (0.30000001192092896), not written as the double 0.3.
  const Single pointThree = Single::exactly(0.3f);
  return Single::from(Double(v) * pointThree);
}

bool pickPace(QuizState& state, std::string_view keyText) {
  const double v = numericValue(keyText);
  if (v == 0.0) return false;
  state.paceFactor = paceForKeyValue(v);
  return true;
}

Single scaledLimit(int units, Single paceFactor) { return Single(units) * paceFactor; }

std::uint32_t waitStepsFor(Single limit) {
  if (!(limit >= Single(1))) return 0;
  const double steps = static_cast<double>(floorOf(limit).value());
  constexpr double cap = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  return steps >= cap ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(steps);
}

void waitUnits(WaitTimer& timer, Single limit) { timer.waitSteps(waitStepsFor(limit)); }

}  // namespace vorna
