// What the on-board test results of service 06 mean: the unit and scaling of a value
// (its ID), the monitor a test belongs to (the OBD monitor ID) and the test's own name
// (the test ID), for the report and any other program that shows them.
#pragma once

#include <cstdint>

#include "base/str255.h"

// How a test's two bytes become an amount: value = raw * scale + offset, in `unit`;
// IDs from 0x80 on read the raw bytes as a signed number.
struct ScalingUnit {
  uint8_t id;
  double scale;
  double offset;
  int decimals;  // what the scale resolves, as the amount is printed
  const char* unit;
};

// The unit and scaling of `id`; nullptr for one the table does not know.
const ScalingUnit* FindScalingUnit(uint8_t id);
bool ScalingIsSigned(uint8_t id);
// The raw bytes as the amount they stand for.
double ScaledTestValue(const ScalingUnit& scaling, uint16_t raw);
// The amount written with the decimals the scale resolves: "0.450", "-12.5".
Str255 ScaledTestText(const ScalingUnit& scaling, uint16_t raw);

// "Catalyst monitor bank 1", "EVAP monitor (0.020\")", "Misfire cylinder 3"; the ID in
// words where it is not one of the standard's.
Str255 MonitorIdName(uint8_t mid);
// The standard test IDs (1-0C); 80-FE the maker's own, said as such.
Str255 TestIdName(uint8_t tid);
// The monitor IDs that say which others a unit has: 00, 20, ... E0.
inline bool IsSupportMonitorId(uint8_t mid) { return mid % 0x20 == 0; }

// The older buses' test IDs, whose scaling the standard fixed with the test: the amount
// and its unit, false for a maker's own test (raw).
bool OlderTestValue(uint8_t tid, uint16_t raw, Str255& text, const char*& unit);
