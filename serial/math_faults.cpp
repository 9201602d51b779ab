/*
 * Turns the calling thread's sticky floating-point flags into counts in math_errors; underflow and
 * inexact results are left out.
 */
#include "serial/math_faults.h"

#include <cfenv>

#include "serial/com.h"

namespace vdoc {

namespace {
constexpr int FAULTS = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
}

void math_faults_reset() { std::feclearexcept(FE_ALL_EXCEPT); }

void math_faults_count() {
  if (std::fetestexcept(FAULTS) == 0) return;
  counters.math_errors.fetch_add(1);
  std::feclearexcept(FAULTS);
}

}  // namespace vdoc
