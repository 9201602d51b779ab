// Arithmetic faults are counted, not fatal; harmless rounding is not a fault.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "serial/com.h"
#include "serial/math_faults.h"

using namespace vdoc;

namespace {
// Checks that floating-point faults are added to counters.math_errors once per pass, however many
// occurred, and that a reset drops earlier ones. The operands are volatile so that the arithmetic
// happens at run time, where it can raise a fault, and is not folded by the compiler.
volatile float zero = 0.0f;
volatile float big = FLT_MAX;
volatile float tiny = FLT_MIN;
volatile float sink;
}  // namespace

TEST(MathFaults, EachPassWithAFaultCountsOnce) {
  struct Case {
    const char* name;
    void (*compute)();
    uint32_t counted;
  };
  const Case cases[] = {
      {"division by zero", [] { sink = 1.0f / zero; }, 1},
      {"overflow", [] { sink = big * 4.0f; }, 1},
      {"0/0", [] { sink = zero / zero; }, 1},
      {"root of a negative number", [] { sink = std::sqrt(zero - 1.0f); }, 1},
      {"two faults in one pass", [] { sink = 1.0f / zero + big * 4.0f; }, 1},
      {"underflow and rounding", [] { sink = tiny / 3.0f + 1.0f / 3.0f; }, 0},
      {"nothing", [] { sink = 2.0f; }, 0},
  };
  math_faults_reset();
  for (const Case& c : cases) {
    // Only the counter is zeroed here; the fault record was already cleared by the previous case's
    // math_faults_count().
    counters.math_errors = 0;
    c.compute();
    math_faults_count();
    math_faults_count();  // the record was cleared: the next pass is clean
    EXPECT_EQ(counters.math_errors, c.counted) << c.name;
  }
}

TEST(MathFaults, FaultsBeforeDeliveriesStartAreForgotten) {
  // The fault must come before the reset: the count that follows then finds nothing to add.
  sink = 1.0f / zero;
  math_faults_reset();
  math_faults_count();
  EXPECT_EQ(counters.math_errors, 0u);
}
