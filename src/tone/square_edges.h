#pragma once
// A square wave's edges inside one sample period, for the synthesizers
// that place them as band-limited steps.

#include <cmath>

namespace vorna {

// Moves phase (in cycles, 0..1: high half below 0.5) on by one sample
// period of increment cycles per sample. At each edge it passes, calls
// edge(used, delta): used is how much of the period lies before the edge
// (below 1), delta the jump, -2 * level; then level changes sign.
template <class Edge>
void stepSquarePeriod(double& phase, double increment, double& level, Edge&& edge) {
  double used = 0.0;  // how much of this sample period has been stepped through
  for (;;) {
    const double target = phase < 0.5 ? 0.5 : 1.0;
    const double next = phase + increment * (1.0 - used);
    if (next < target) {
      phase = next;
      return;
    }
    used += (target - phase) / increment;
    if (used >= 1.0) used = std::nextafter(1.0, 0.0);  // rounding: still inside this period
    phase = target >= 1.0 ? 0.0 : target;
    edge(used, -2.0 * level);
    level = -level;
  }
}

}  // namespace vorna
