/*
 * Names the in-use counters and judges on-board test results. A result that is all zero lies
 * within its limits, so TestPassed accepts it; callers must ask TestNotRun first to tell it from a
 * real pass.
 */
#include "report/beyond_codes.h"

#include "obd/test_ids.h"

namespace {

// After the general denominator and the ignition cycles, pairs of completions and
// conditions, in the order the standard gives them.
constexpr const char* kSparkInUse[] = {"Catalyst bank 1",
                                       "Catalyst bank 2",
                                       "O2 sensor bank 1",
                                       "O2 sensor bank 2",
                                       "EGR/VVT",
                                       "Secondary air",
                                       "EVAP",
                                       "Secondary O2 sensor bank 1",
                                       "Secondary O2 sensor bank 2"};
constexpr const char* kCompressionInUse[] = {"NMHC catalyst",      "NOx catalyst", "NOx adsorber",   "PM filter",
                                             "Exhaust gas sensor", "EGR/VVT",      "Boost pressure", "Fuel system"};

// FFFEh is -2 when signed and 65534 when not; widening to long lets both kinds be compared without
// wrapping.
long Signed(uint16_t raw, bool is_signed) { return is_signed ? static_cast<int16_t>(raw) : static_cast<long>(raw); }

}  // namespace

// The bounds 8 and 9 are the lengths of the two tables, and an index outside them gives "", which
// callers can test for.
const char* InUseMonitorName(bool compression, int index) {
  if (index < 0) return "";
  if (compression) return index < 8 ? kCompressionInUse[index] : "";
  return index < 9 ? kSparkInUse[index] : "";
}

bool TestNotRun(const TestResult& result) { return result.value == 0 && result.min == 0 && result.max == 0; }

// The older form compares raw unsigned values with its single limit.
bool TestPassed(const TestResult& result) {
  if (result.older) {
    return result.limit_is_min ? result.value >= result.min : result.value <= result.max;
  }
  bool is_signed = ScalingIsSigned(result.scaling);
  long value = Signed(result.value, is_signed);
  return value >= Signed(result.min, is_signed) && value <= Signed(result.max, is_signed);
}
