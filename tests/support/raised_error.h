#pragma once
// The run-time error number an operation raises, or 0 when it returns.

#include "runtime/run_time_error.h"

namespace vorna::test {

template <typename Operation>
int raisedError(Operation&& operation) {
  try {
    operation();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace vorna::test
