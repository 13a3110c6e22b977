// The tables behind DescribeCode: runs of codes, each a component (or a numbered or
// lettered series of them) and the fault kinds it has, in the order of the codes.
#pragma once

#include <cstdint>

namespace obd::runs {

// The fault kinds of a component, one code each, in code order (descriptions.cpp).
enum class Faults : uint8_t {
  kOnly,           // the text alone
  kCircuit5,       // circuit, range/performance, low, high, intermittent
  kCircuit4,       // circuit, range/performance, low, high
  kCircuitOpen4,   // circuit/open, range/performance, low, high
  kCircuit3,       // circuit, low, high
  kCircuitOpen3,   // circuit/open, low, high
  kControl3,       // control circuit/open, low, high
  kControlRange4,  // control circuit/open, range/performance, low, high
  kControlRange3,  // control circuit range/performance, low, high
  kRange4,         // circuit range/performance, low, high, intermittent
  kLowHigh2,       // circuit low, circuit high
  kOxygen6,        // circuit, low voltage, high voltage, slow response, no activity, heater circuit
  kSolenoid5,      // malfunction, performance or stuck off, stuck on, electrical, intermittent
  kSpeed4,         // circuit, range/performance, no signal, intermittent
  kOpenShorted3,   // circuit, open, shorted
  kCamTiming3,     // actuator circuit/open, over-advanced or performance, over-retarded
  kInjector3,      // circuit low, circuit high, contribution/balance
  kCoil3,          // primary control circuit low, high, secondary circuit
  kRocker5,        // control circuit/open, performance or stuck off, stuck on, low, high
  kDeactivation8,  // intake valve control circuit/open, performance, low, high; the exhaust valve's
  kBus9,           // the bus, performance, (+) open, low, high, (-) open, low, high, shorted to (+)
  kTrim3,          // trim, too lean, too rich
  kLeanRich2,      // too lean, too rich
  kStuck2,         // biased or stuck lean, biased or stuck rich
  kPulses5,        // the signal, too many pulses, too few, intermittent/erratic, none
  kStuckOpenClosed2,
  kStuckOnOff2,
  kReference4,  // circuit/open, performance, low, high
  kRangeIntermittent2,
};

// `first` is the code's last three hexadecimal digits (P0301: 0x301). A run whose first
// code is written in decimal digits counts on in decimal (P0309, P0310), one with a
// letter in hexadecimal (P0A09, P0A0A). Each of `count` items has every fault kind.
// In `text`, '#' is the item's number (from `start`), '@' its letter (start 1: A), and
// '~' where the fault kind goes (at the end when there is none).
struct CodeRun {
  uint16_t first;
  uint8_t count;
  uint8_t start;
  Faults faults;
  const char* text;
};

// Whether the run holds the code of these last three digits.
bool RunHolds(const CodeRun& run, uint16_t digits);

struct RunTable {
  const CodeRun* runs;
  int count;
};

// P0 in two parts, P2, P34, U0 and the hybrid codes of P0A-P0C.
extern const RunTable kP0FuelAirIgnition;   // P0000-P03FF
extern const RunTable kP0EmissionComputer;  // P0400-P06FF
extern const RunTable kP0Transmission;      // P0700-P09FF
extern const RunTable kP0Hybrid;            // P0A00-P0CFF
extern const RunTable kP2Engine;            // P2000-P26FF, P29xx, P2Axx
extern const RunTable kP2Transmission;      // P2700-P28FF
extern const RunTable kP3Deactivation;      // P3400-P34FF
extern const RunTable kU0Network;           // U0000-U0FFF

}  // namespace obd::runs
