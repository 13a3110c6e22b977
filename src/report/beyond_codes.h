// What an inspection station reads of a unit beyond its codes: the counters since the
// clear (service 01), this drive cycle's monitors, the calibration and the in-use
// counters (service 09), the on-board test results (service 06).
#pragma once

#include <cstdint>

#include "base/str255.h"
#include "report/section.h"

// A value of service 01 beyond the status: its bytes as the unit sent them.
struct PidAnswer {
  Section section;
  uint8_t length;
  uint8_t bytes[4];
};

// The PIDs of service 01 the inspection sections read, in the order of PidAnswer below.
enum InspectionPid : uint8_t { kDriveCycle, kWarmUps, kDistanceSinceClear, kTimeSinceClear, kLampDistance, kLampTime };
constexpr int kInspectionPidCount = 6;
extern const uint8_t kInspectionPids[kInspectionPidCount];

constexpr int kMaxCalibrations = 4;
constexpr int kMaxCounters = 20;
constexpr int kMaxTests = 24;

// One result of service 06. On CAN: its monitor, test, unit and scaling, value and
// limits. On the older buses: the test, the component, the value and one limit.
struct TestResult {
  uint8_t mid;  // the older form: the component
  uint8_t tid;
  uint8_t scaling;  // the unit and scaling ID; the older form none
  uint16_t value, min, max;
  bool older;
  bool limit_is_min;  // the older form: the one limit is a minimum, else a maximum
};

struct UnitInspection {
  bool can;                  // the unit answered in CAN frames
  Section support;           // 01 00, 01 20, 01 40: which PIDs the unit has
  uint8_t support_bits[12];  // PIDs 01-60
  PidAnswer pids[kInspectionPidCount];
  Section info_support;  // 09 00
  uint8_t info_bits[4];
  Section calibration;  // 09 04
  int calibration_count;
  Str255 calibration_ids[kMaxCalibrations];
  Section cvn;  // 09 06
  int cvn_count;
  uint32_t cvns[kMaxCalibrations];
  Section name;  // 09 0A
  Str255 name_text;
  Section in_use;  // 09 08 or 09 0B
  bool in_use_compression;
  int counter_count;
  uint16_t counters[kMaxCounters];
  Section test_support;  // 06 00, 06 20, ...: the monitor IDs (the older buses: test IDs)
  uint8_t test_bits[32];
  Section tests;  // service 06
  int test_count;
  TestResult results[kMaxTests];
};

// Whether the support bits say the unit has `pid` (1-96); false when they were not read.
bool HasPid(const UnitInspection& unit, uint8_t pid);
// The value of PID 30, 31, 4E, 21 or 4D as a number: warm-ups, km or minutes.
long PidNumber(const PidAnswer& answer);
// The in-use counters' monitors, each completions over conditions, in the order the
// unit sends them after the general denominator and the ignition cycles.
const char* InUseMonitorName(bool compression, int index);
// A result the car has not yet filled in since the clear: its value and limits all zero.
bool TestNotRun(const TestResult& result);
// Whether a result is within its limits (each read signed where its unit says so).
bool TestPassed(const TestResult& result);
